/*
 * Reads grade files of several formats into the staging table and takes staged rows over into the
 * school database. Lesen picks a reader by the file's suffix; the readers map their source to the
 * staging column names and pass rows through aufnehmen, inside the one transaction that lauf holds
 * for the read. TNotenUebernahme then works by staging ID: it loads the row, matches the pupil,
 * writes into the grade collection or into a stored report-card document, and marks the row as
 * done after that write. Refusals become lines in Protokoll, and once an error has ended the run,
 * further rows are just counted.
 */
#include "exchange/ZLNotenImport.h"

#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "grades/ZLNotensammlung.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "platform/db/Maintenance.h"
#include "platform/formats/Dbf.h"
#include "platform/formats/Sheet.h"
#include "platform/formats/TextDecode.h"
#include "platform/formats/XmlBounds.h"
#include "platform/formats/Zip.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/Formulardaten.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QXmlStreamReader>

const QString NotenImportTabelle = QStringLiteral("ZLS_Import_Notensammlung");

namespace {

// The list has to start with ID, M and MImport, as TImportStaging demands. The other names are the
// keys the readers hand to setz; a key that is not listed here is dropped when the row is
// inserted, so a renamed column must be renamed in the readers and in Eintrag too. The VARCHAR
// widths are limits: a longer text is left out, not cut.
const char *const kSpalten =
    "ID INTEGER PRIMARY KEY AUTOINCREMENT|M BOOLEAN|MImport BOOLEAN|ID_Quelle INTEGER|GUID VARCHAR(80)|BZ VARCHAR(60)|SNR INTEGER|"
    "Name VARCHAR(60)|Vorname VARCHAR(60)|Geschlecht VARCHAR(1)|Geburtsdatum DATE|Geburtsort VARCHAR(80)|"
    "Schulform VARCHAR(16)|Stufe INT|Klasse VARCHAR(25)|Nummer INTEGER|SJ INTEGER|HJ INTEGER|FachKZ VARCHAR(25)|"
    "FachName VARCHAR(150)|Note VARCHAR(40)|Note_N NUMERIC|Kurs VARCHAR(4)|Anmerkung VARCHAR(4)|Text TEXT|"
    "Bemerkung TEXT|Art INTEGER|Lehrer VARCHAR(6)|Gruppe VARCHAR(16)|Block INTEGER|Wertung INTEGER|Dauer NUMERIC|"
    "Wochenstunden NUMERIC|Datum DATE";

// The archive's comment must equal this text exactly before the grade entry is looked for at all.
const QString kKVNXKommentar = QStringLiteral("ZLS KVNX-Datei");
const QString kKVNXEintrag = QStringLiteral("ZLS_Zeugnisnoten.xml");

QString S(const char *t)
{
    return QString::fromUtf8(t);
}

// Outer blanks are allowed, but the rest must be a number that fits an int: " 7 " gives 7, while
// "", "7a" and an overflowing number give sonst.
int ganzzahl(const QString &text, int sonst)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : sonst;
}

// A school year as the files give it: a whole number, or the school year's text
// ("2019/2020", as the grade export writes it) for its first year.
int schuljahr(const QString &text, int sonst)
{
    // The -1 stands for "not a plain number", so a negative number goes on to the second test as
    // well. "2019" returns here as 2019; "2019/2020" fails here and gives its first year below;
    // "2019-2020" has no "/" and ends as sonst.
    const int n = ganzzahl(text, -1);
    if (n >= 0)
        return n;
    return text.contains(QLatin1Char('/')) && SchuljahrStartYear(text.trimmed()) > 0 ? SchuljahrStartYear(text.trimmed())
                                                                                   : sonst;
}

// A date the files mean: after 9.1.1900, else none (the old zero dates).
QDate geburtstag(const QDate &d)
{
    // The bound itself is excluded: 9.1.1900 becomes an invalid date, 10.1.1900 is the earliest
    // one kept.
    return d.isValid() && d > QDate(1900, 1, 9) ? d : QDate();
}

// Texts of a source row: blobs hold UTF-8.
QString textWert(const QVariant &v)
{
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

void setz(db::Params &z, const char *spalte, const QVariant &w)
{
    z.insert(QLatin1String(spalte), w);
}

QString kvnxUngueltig()
{
    // One text covers both causes, because a wrong password and an unusable archive end in the
    // same empty data in ReadGradesKVNX.
    return QStringLiteral("Die ausgewählte Notendatei enthält keine gültigen Daten, oder das eingegebene Kennwort ist "
                          "ungültig.");
}

// One report card of a grade archive.
struct KvnxKarte {
    QString name, vorname, geschlecht, geburtsort;
    QDate geburtsdatum;
    // Kept in file order and not merged by name. The cards are collected first and staged after
    // the whole XML is read, since the class, year and half-year that belong to them may follow
    // later in the file.
    QList<QPair<QString, QString>> felder; // field name, value
};

// The text of the current element, its children's texts included.
QString elementText(QXmlStreamReader &x)
{
    return formats::boundedElementText(x);
}

} // namespace

QList<TStagingSpalte> NotenImportSpalten()
{
    return StagingSpalten(kSpalten);
}

// The caller still has to call Oeffnen, which creates the file and the table. The index columns
// are the ones that name a grade: year, half-year, pupil and subject.
std::unique_ptr<TImportStaging> NeueNotenImportStaging()
{
    return std::make_unique<TImportStaging>(
        NotenImportTabelle, QStringLiteral("ZLS_KV7_Import_Notensammlung.db"), NotenImportSpalten(),
        QStringList{QStringLiteral("SJ"), QStringLiteral("HJ"), QStringLiteral("Name"), QStringLiteral("Vorname"),
                    QStringLiteral("FachKZ")});
}

// ---------------------------------------------------------------- reading

TNotenLeser::TNotenLeser(TImportStaging &staging) : TImportLeser(staging, QStringLiteral("Noten"))
{
}

// The text after the last dot decides, in upper case, so "a.Csv" and "a.csv" take the same way.
// FormatB matters for TXT and CSV alone, as the two text layouts cannot be told apart by suffix.
TLeseErgebnis TNotenLeser::Lesen(const QString &datei)
{
    const QString e = QFileInfo(datei).suffix().toUpper();
    // ".kvdat" is the exchange file's own single-file name and is read like ".kv7dat".
    if (e == QLatin1String("ZLSDAT") || e == QLatin1String("KV7DAT") || e == QLatin1String("KVDAT") ||
        e == QLatin1String("DB") || e == QLatin1String("SQLITE") || e == QLatin1String("ZLSNOTEN"))
        return ReadGradesSQLite(datei);
    if (e == QLatin1String("ZLSNB"))
        return ReadGradeBookGrades(datei);
    if (e == QLatin1String("XML"))
        return ReadGradesXML(datei);
    if (e == QLatin1String("TXT") || e == QLatin1String("CSV"))
        return FormatB ? ReadGradesTextB(datei) : ReadGradesTextA(datei);
    if (e == QLatin1String("DBF"))
        return ReadGradesDBF(datei);
    if (e == QLatin1String("KVNX"))
        return ReadGradesKVNX(datei);
    if (e == QLatin1String("XLS") || e == QLatin1String("XLSX"))
        return ReadGradesXLS(datei);
    // An unknown suffix is refused before the file is opened and before any transaction on the
    // staging table starts.
    TLeseErgebnis r;
    r.Ok = false;
    r.Titel = QStringLiteral("Dateiformat wird nicht unterstützt");
    r.Meldung = QStringLiteral("Die Datei \"%1\" hat keine Endung, die der Notenimport lesen kann.")
                    .arg(QFileInfo(datei).fileName());
    return r;
}

// Gate between the readers and the staging table: pupil name, school year, half-year and subject
// must be there, and a grade or a text. Blanks count as missing. Readers pass -1 or 0 for a year
// or half-year they cannot read, and the test for values above zero drops such rows here. They
// ignore the result, so an incomplete row is passed over and the read goes on.
bool TNotenLeser::aufnehmen(const db::Params &zeile)
{
    auto t = [&zeile](const char *spalte) { return zeile.value(QLatin1String(spalte)).toString().trimmed(); };
    const int sj = zeile.value(QStringLiteral("SJ")).toInt();
    const int hj = zeile.value(QStringLiteral("HJ")).toInt();
    if (t("Name").isEmpty() || t("Vorname").isEmpty() || sj <= 0 || hj <= 0 || t("FachKZ").isEmpty() ||
        (t("Note").isEmpty() && t("Text").isEmpty()))
        return false;
    return speichern(zeile);
}

TLeseErgebnis TNotenLeser::ReadGradesSQLite(const QString &datei)
{
    return sqlite(datei, false);
}

TLeseErgebnis TNotenLeser::ReadGradeBookGrades(const QString &datei)
{
    return sqlite(datei, true);
}

namespace {
// An exchange-layout file whose grade rows point at its own pupil rows.
bool mitSchuelerZeilen(db::Connection &datei)
{
    // The joined query in sqlite names these four columns and SID. If one is missing the query
    // would fail and the whole file would count as having no grades, so the plain query on the
    // grade table is used instead.
    if (!datei.tableExists(QStringLiteral("Schueler")))
        return false;
    const QStringList schueler = datei.columns(QStringLiteral("Schueler"));
    for (const char *spalte : {"ID", "Name", "Vorname", "Geburtsdatum"})
        if (!schueler.contains(QLatin1String(spalte), Qt::CaseInsensitive))
            return false;
    return datei.columns(QStringLiteral("Notensammlung")).contains(QStringLiteral("SID"), Qt::CaseInsensitive);
}
} // namespace

// Serves three layouts with one loop. A grade-book file is joined to its pupils, and a grade
// without a pupil row drops out. An exchange file with usable pupil rows is left-joined, so such a
// grade stays with its own copy of the name. Any other file is read from the grade table alone.
// Opening and querying come before lauf, so a file that fails there never starts a staging
// transaction.
TLeseErgebnis TNotenLeser::sqlite(const QString &datei, bool notenbuch)
{
    TLeseErgebnis r;
    const std::unique_ptr<db::Connection> quelle = quelleOeffnen(datei, r);
    if (!quelle)
        return r;
    // Returns a copy of r filled with the refusal, so that each exit below is one return. The
    // class name in front is needed because the lambda hides the inherited function of the same
    // name.
    const auto keineDaten = [&] { return TImportLeser::keineDaten(r, datei, QStringLiteral("Noten")); };
    db::Rows q;
    try {
        if (!quelle->tableExists(QStringLiteral("Notensammlung")))
            return keineDaten();
        // The pupil's own ID and GUID where the file keeps them: a grade-book file
        // carries this school's IDs; any file may carry the pupil's GUID.
        const bool mitGuid = quelle->tableExists(QStringLiteral("Schueler")) &&
                             quelle->columns(QStringLiteral("Schueler")).contains(QStringLiteral("GUID"), Qt::CaseInsensitive);
        // The aliases give the pupil columns the names an exchange file's grade rows carry
        // themselves, so that the column check and the loop below fit both layouts. The GUID is
        // asked for just when the column exists, because naming a missing column fails the whole
        // query.
        if (notenbuch)
            q = quelle->query(QStringLiteral("SELECT Notensammlung.*\n"
                                             ", Schueler.Name AS SNAME, Schueler.Vorname AS SVORNAME, "
                                             "Schueler.Geschlecht AS SGESCHLECHT\n"
                                             ", Schueler.Geburtsdatum AS SGEBDATUM, Schueler.Geburtsort AS "
                                             "SGEBORT, Schueler.Klasse AS SKlasse\n"
                                             ", Schueler.ID AS P_ID") +
                              (mitGuid ? QStringLiteral(", Schueler.GUID AS P_GUID") : QString()) +
                              QStringLiteral("\nFROM Notensammlung, Schueler\n"
                                             "WHERE Notensammlung.SID=Schueler.ID\n"
                                             "ORDER BY Notensammlung.ID"));
        else if (mitSchuelerZeilen(*quelle))
            // The file's own pupil rows name the pupils; a row's copy may lack the date.
            q = quelle->query(QStringLiteral("SELECT n.*, s.Name AS P_NAME, s.Vorname AS P_VORNAME, "
                                             "s.Geburtsdatum AS P_GEBDATUM") +
                              (mitGuid ? QStringLiteral(", s.GUID AS P_GUID") : QString()) +
                              QStringLiteral(" FROM Notensammlung n LEFT JOIN Schueler s ON s.ID=n.SID ORDER BY n.ID"));
        else
            q = quelle->query(QStringLiteral("SELECT * FROM Notensammlung ORDER BY ID"));
    } catch (const db::Error &) {
        // A failed query, for example on a grade-book file without a pupil table, is told to the
        // user as a file without grades, not as a database error.
        return keineDaten();
    }
    // Without the pupil's identity and the entry's key no row can be read.
    for (const char *spalte : {"SNAME", "SVORNAME", "SGESCHLECHT", "SGEBDATUM", "SJ", "HJ", "FachKZ", "Note", "Text"})
        if (q.record().indexOf(QLatin1String(spalte)) < 0)
            return keineDaten();
    return lauf(datei, [&](TLeseErgebnis &) {
        int n = 0;
        // The stop is asked before the next row is fetched, so after a stop no further row is
        // taken from the source.
        while (weiter(n++) && q.next()) {
            const QSqlRecord rec = q.record();
            const auto wert = [&rec](const char *spalte) { return rec.value(QLatin1String(spalte)); };
            db::Params z;
            setz(z, "Name", textWert(wert("SNAME")).trimmed());
            setz(z, "Vorname", textWert(wert("SVORNAME")).trimmed());
            setz(z, "Geschlecht", textWert(wert("SGESCHLECHT")).trimmed());
            setz(z, "Geburtsdatum", wert("SGEBDATUM"));
            // P_NAME exists in the left-joined query and is NULL where a grade points at no pupil
            // row; then the copy set above stays. Otherwise the pupil row leads and the grade
            // row's copy is handed to Ergaenzen. Sex is not part of this, its column name being
            // empty, and keeps the value set above.
            if (rec.indexOf(QStringLiteral("P_NAME")) >= 0 && !textWert(wert("P_NAME")).trimmed().isEmpty()) {
                TSchuelerIdentitaet wer = SchuelerIdentitaetAus(rec, QStringLiteral("P_NAME"), QStringLiteral("P_VORNAME"),
                                                                QString(), QString(), QStringLiteral("P_GEBDATUM"));
                wer.Ergaenzen(SchuelerIdentitaetAus(rec, QStringLiteral("SNAME"), QStringLiteral("SVORNAME"), QString(),
                                                    QString(), QStringLiteral("SGEBDATUM")));
                setz(z, "Name", wer.Name);
                setz(z, "Vorname", wer.Vorname);
                setz(z, "Geburtsdatum", wer.Geburtsdatum.isValid() ? QVariant(wer.Geburtsdatum) : QVariant());
            }
            // Named values the file may have, copied when it has them.
            const std::pair<const char *, const char *> kopien[] = {
                {"P_ID", "ID_Quelle"}, {"P_GUID", "GUID"}, {"BZ", "BZ"},         {"SNR", "SNR"},           {"SGEBORT", "Geburtsort"}, {"SKLASSE", "Klasse"},
                {"SSTUFE", "Stufe"},  {"SSCHULFORM", "Schulform"}, {"Kurs", "Kurs"},       {"Anmerkung", "Anmerkung"},
                {"Fachname", "FachName"}, {"Fachgruppe", "Gruppe"}, {"Art", "Art"},        {"Bemerkung", "Bemerkung"},
                {"Lehrer", "Lehrer"}};
            // A column that is absent or NULL adds no key, so the staging column stays NULL
            // instead of holding an empty text. The queries above select P_ID for grade-book files
            // alone, which is why ID_Quelle can be taken as an ID of this school later on.
            for (const auto &[von, nach] : kopien) {
                const int i = rec.indexOf(QLatin1String(von));
                if (i >= 0 && !rec.isNull(i))
                    setz(z, nach, rec.value(i).typeId() == QMetaType::QByteArray ? QVariant(textWert(rec.value(i)))
                                                                                 : rec.value(i));
            }
            setz(z, "SJ", wert("SJ"));
            setz(z, "HJ", wert("HJ"));
            setz(z, "FachKZ", textWert(wert("FachKZ")).trimmed());
            setz(z, "Note", textWert(wert("Note")).trimmed());
            // Unlike the grade, the text is staged with its outer blanks and line breaks;
            // aufnehmen trims it for its test but does not change it.
            setz(z, "Text", textWert(wert("Text")));
            aufnehmen(z);
        }
    });
}

// No grades come from plain XML: both paths end in a throw, so lauf rolls back and reports the
// refusal. The root element decides just which message is shown, a pupil file getting its own.
TLeseErgebnis TNotenLeser::ReadGradesXML(const QString &datei)
{
    return lauf(datei, [&](TLeseErgebnis &) {
        QXmlStreamReader x(dateiLesen(datei));
        const bool wurzel = x.readNextStartElement();
        if (wurzel && x.name() == QLatin1String("ZLS-Schule"))
            throw TLeseFehler{QStringLiteral("Die ausgewählte XML-Datei ist eine Schülerdatei. Sie enthält keine Noten "
                                             "oder Textbeurteilungen, die sich als Zeugnisdaten einlesen lassen."),
                              QStringLiteral("Datei enthält keine Noten")};
        throw TLeseFehler{QStringLiteral("Die ausgewählte XML-Datei enthält keine Daten, die sich einlesen lassen.<br><br>"
                                       "Entweder wird das Format von der Importfunktion nicht unterstützt oder die "
                                       "Datei ist beschädigt. <br><br>") +
                            ZLProgName() +
                            QStringLiteral(" kann Schülerdaten aus XML-Dateien einlesen, die in anderen ZLS-Programmen "
                                           "oder im Schülerverwaltungsprogramm DANIS erzeugt wurden."),
                          QStringLiteral("Datei enthält keine verwendbaren Daten")};
    });
}

TLeseErgebnis TNotenLeser::ReadGradesTextA(const QString &datei)
{
    return lauf(datei, [&](TLeseErgebnis &) {
        // Quoted values keep their separators, quotes and line breaks: the grade
        // export quotes a birthplace such as "Bad; Ort".
        // The header is split at ";" only; the rows at ";" and TAB.
        const QString text = formats::decodeText(dateiLesen(datei));
        if (text.isEmpty())
            return;
        // Cuts off the first line by hand, because header and rows are split at different
        // separators. In "A;B\r\nC" the break is at 3 and the rows begin at 5, CR LF counting as
        // one break; with a lone LF they would begin at 4. Without any break ende is -1: left()
        // then returns the whole text as header and no row is left.
        const qsizetype ende = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        const qsizetype rest = ende < 0 ? text.size() : text.mid(ende, 2) == QLatin1String("\r\n") ? ende + 2 : ende + 1;
        QList<QStringList> saetze = formats::delimitedRecords(text.mid(rest), QStringLiteral(";\t"));
        const QList<QStringList> kopfzeile = formats::delimitedRecords(text.left(ende), QStringLiteral(";"));
        // The header goes back in front, so index 0 is the header and the rows start at 1. When
        // the first line gives no record, value(0) yields an empty list and the fixed column names
        // below apply.
        saetze.prepend(kopfzeile.value(0));
        QStringList kopf;
        for (const QString &c : saetze.first()) {
            // At most 60 names are kept; a column named after them is never found by the lookup
            // below.
            if (kopf.size() >= 60)
                break;
            const QString n = c.trimmed();
            if (!n.isEmpty())
                kopf << n;
        }
        // A first line without any name still counts as the header and is not read as a row. The
        // rows must then follow this order, such as Name in cell 1, FachKZ in cell 8 and Note in
        // cell 10, counted from 0. There is no Text column in it.
        if (kopf.isEmpty())
            kopf = S("SNR;Name;Vorname;Geschlecht;Geburtsdatum;SJ;HJ;Fachgruppe;FachKZ;FachName;Note;Kurs;Anmerkung")
                       .split(QLatin1Char(';'));
        for (int i = 1; i < saetze.size() && weiter(i - 1); ++i) {
            const QStringList &satz = saetze.at(i);
            // The value of the last of the aliases the header has.
            auto v = [&](const char *namen) {
                QString wert;
                for (const QString &alias : S(namen).split(QLatin1Char(';')))
                    for (int k = 0; k < kopf.size(); ++k)
                        if (kopf.at(k).compare(alias, Qt::CaseInsensitive) == 0) {
                            // A later alias overwrites an earlier one, even with an empty cell:
                            // with both Geburtsdatum and Geburtstag in the header, Geburtstag
                            // counts. Within one alias the first matching column wins. A row
                            // shorter than the header gives an empty text here, not an error.
                            wert = satz.value(k).trimmed();
                            break;
                        }
                return wert;
            };
            const QString name = v("Name");
            // A header line repeated among the rows is passed over; its Name cell holds the word
            // itself, in whatever case.
            if (name.toUpper() == QLatin1String("NAME"))
                continue;
            db::Params z;
            // The -1 marks "none": a missing, unreadable or negative number leaves the column
            // unset instead of storing a made-up value. Zero is stored.
            const int snr = ganzzahl(v("SNR;id"), -1);
            if (snr >= 0)
                setz(z, "SNR", snr);
            setz(z, "Name", name);
            setz(z, "Vorname", v("Vorname"));
            setz(z, "Geschlecht", v("Geschlecht").toUpper());
            const QDate geb = geburtstag(StrToDateDef(v("Geburtsdatum;Gebdatum;Geburtstag")));
            if (geb.isValid())
                setz(z, "Geburtsdatum", geb);
            // The grade export names the birthplace "GEBORT": its files are read back whole.
            setz(z, "Geburtsort", v("Geburtsort;GebOrt"));
            setz(z, "SJ", schuljahr(v("SJ"), -1));
            setz(z, "HJ", ganzzahl(v("HJ"), -1));
            setz(z, "FachKZ", v("FachKZ"));
            setz(z, "Note", v("Note"));
            setz(z, "Text", v("Text"));
            setz(z, "Kurs", v("Kurs"));
            setz(z, "Anmerkung", v("Anmerkung"));
            setz(z, "FachName", v("Fachname"));
            setz(z, "Gruppe", v("Fachgruppe"));
            setz(z, "Klasse", v("Klasse"));
            setz(z, "Lehrer", v("Lehrer"));
            aufnehmen(z);
        }
    });
}

// One line holds one pupil with many grades, addressed by position and not by header names; the
// first line is skipped. The cells are split at ";" alone, without regard to quotes.
TLeseErgebnis TNotenLeser::ReadGradesTextB(const QString &datei)
{
    return lauf(datei, [&](TLeseErgebnis &) {
        const QStringList zeilen = formats::decodeTextLines(dateiLesen(datei));
        for (int i = 1; i < zeilen.size() && weiter(i - 1); ++i) {
            const QStringList teile = zeilen.at(i).split(QLatin1Char(';'));
            const QString name = teile.value(0);
            const QString vorname = teile.value(1);
            const QDate datum = StrToDateDef(teile.value(5).trimmed());
            // The date in cell 5 is the sole source of school year and half-year here, so without
            // it none of the line's grades can be placed and the whole line is left out.
            if (!datum.isValid())
                continue;
            const int sj = SchuljahrBegin(datum).year();
            const int hj = HalbjahrFromDate(datum);
            // From cell 6 on the cells come in groups of three, of which the first two are used,
            // subject and grade. Group 0 reads cells 6 and 7, group 1 cells 9 and 10, and the last
            // one, 49, cells 153 and 154. Cells beyond the end of the line are empty and skipped
            // like any gap.
            for (int g = 0; g < 50; ++g) {
                const QString fach = teile.value(6 + 3 * g);
                const QString note = teile.value(7 + 3 * g);
                if (fach.isEmpty() || note.isEmpty())
                    continue;
                db::Params z;
                setz(z, "Name", name);
                setz(z, "Vorname", vorname);
                setz(z, "SJ", sj);
                setz(z, "HJ", hj);
                setz(z, "FachKZ", fach);
                setz(z, "Note", note);
                setz(z, "Gruppe", QStringLiteral("PF"));
                // i counts from 0 with the header, so index 1 is row 2 for the user. It has to be
                // set before aufnehmen, because a refusal in speichern names this row, and a line
                // with several grades makes the count of staged rows useless for that.
                FZeile = i + 1;
                aufnehmen(z);
            }
        }
    });
}

TLeseErgebnis TNotenLeser::ReadGradesXLS(const QString &datei)
{
    return lauf(datei, [&](TLeseErgebnis &) {
        // tabelleLesen finds the header, looks at the stop and calls this once per row. Cell names
        // must match the header exactly.
        tabelleLesen(datei, [&](const Zelle &g) {
            db::Params z;
            // These columns have the same name in the sheet and in the staging table; the ones set
            // below differ in name or need converting, such as Schuljahr to SJ.
            for (const char *c : {"Name", "Vorname", "Geschlecht", "Geburtsort", "FachKZ", "Kurs", "Note", "Anmerkung",
                                  "Text"})
                setz(z, c, g(c));
            const QDate geb = geburtstag(StrToDateDef(g("Geburtsdatum")));
            if (geb.isValid())
                setz(z, "Geburtsdatum", geb);
            setz(z, "FachName", g("Fachname"));
            setz(z, "SJ", SchuljahrStartYear(g("Schuljahr")));
            setz(z, "HJ", ganzzahl(g("Halbjahr"), -1));
            aufnehmen(z);
        });
    });
}

// Opens the archive and asks for the password before lauf starts, so the prompt does not stand
// inside the staging transaction and a cancel returns with nothing begun. An archive that does not
// open, has another comment or lacks a readable grade entry leaves xml empty, and that is refused
// inside lauf with one message.
TLeseErgebnis TNotenLeser::ReadGradesKVNX(const QString &datei)
{
    TLeseErgebnis r;
    if (!FStaging.IsOpen())
        return r;
    const TLeseFehler ungueltig{kvnxUngueltig(), QStringLiteral("Einlesen nicht möglich")};
    formats::ZipReader zip;
    zip.setLimits(formats::ZipLimits::documents());
    QByteArray xml;
    if (zip.open(datei) && zip.comment() == kKVNXKommentar) {
        bool verschluesselt = false;
        // The password is asked for when the grade entry itself is encrypted; other entries of the
        // archive have no say in it.
        for (const formats::ZipEntry &e : zip.entries())
            if (e.name == kKVNXEintrag)
                verschluesselt = e.encrypted;
        if (verschluesselt) {
            const QString kennwort = ArchivKennwort ? ArchivKennwort(datei) : QString();
            // Cancelling arrives as this marker text, not as an empty one. An empty password is
            // handed on to the archive like any other.
            if (kennwort == QLatin1String(CancelPassword)) {
                r.Abgebrochen = true;
                return r;
            }
            zip.setPassword(kennwort);
        }
        // Only the grade file is read, by its exact name and in memory: nothing
        // of the archive reaches the disk.
        bool ok = false;
        xml = zip.read(kKVNXEintrag, &ok);
        // Whatever was unpacked before a failure is thrown away, so the parser never sees part of
        // a file.
        if (!ok)
            xml.clear();
    }
    return lauf(datei, [&](TLeseErgebnis &) {
        if (xml.isEmpty())
            throw ungueltig;
        // The nesting is checked on the raw bytes, before the nested loops below walk into them;
        // the reason comes back as text and is empty when there is nothing to object to.
        if (const QString tief = formats::xmlDepthProblem(xml); !tief.isEmpty())
            throw TLeseFehler{tief, QStringLiteral("Einlesen nicht möglich")};
        QXmlStreamReader x(xml);
        if (!x.readNextStartElement() || x.name() != QLatin1String("Zeugnisdaten"))
            throw ungueltig;
        QString klasse, schuljahr, halbjahr, pgc;
        QList<KvnxKarte> karten;
        // Each branch has to consume its element to the end, by elementText, an inner loop or
        // skipCurrentElement. Otherwise the next readNextStartElement would step into the children
        // and the levels would shift. The order of the elements does not matter.
        while (x.readNextStartElement()) {
            // The view points into the reader and does not outlive its next step. It is compared
            // before elementText moves the reader on and must not be used after that; the same
            // goes for f below.
            const QStringView n = x.name();
            if (n == QLatin1String("Klasse"))
                klasse = elementText(x).trimmed();
            else if (n == QLatin1String("Schuljahr"))
                schuljahr = elementText(x).trimmed();
            else if (n == QLatin1String("Halbjahr"))
                halbjahr = elementText(x).trimmed();
            else if (n == QLatin1String("PGC"))
                pgc = elementText(x).trimmed();
            else if (n == QLatin1String("Zeugnisse")) {
                // The name of the child elements is not looked at: whatever stands directly under
                // Zeugnisse is one card.
                while (x.readNextStartElement()) {
                    KvnxKarte k;
                    while (x.readNextStartElement()) {
                        const QStringView f = x.name();
                        if (f == QLatin1String("Name"))
                            k.name = elementText(x).trimmed();
                        else if (f == QLatin1String("Vorname"))
                            k.vorname = elementText(x).trimmed();
                        else if (f == QLatin1String("Geschlecht"))
                            k.geschlecht = elementText(x).trimmed();
                        else if (f == QLatin1String("Geburtsort"))
                            k.geburtsort = elementText(x).trimmed();
                        else if (f == QLatin1String("Geburtsdatum")) {
                            const QString t = elementText(x).trimmed();
                            // Ten characters are enough for the ISO day, so "2010-05-03T00:00:00"
                            // gives 3.5.2010. A text that is not ISO goes to StrToDateDef in full
                            // length, and geburtstag then drops the old zero dates.
                            QDate d = QDate::fromString(t.left(10), Qt::ISODate);
                            k.geburtsdatum = geburtstag(d.isValid() ? d : StrToDateDef(t));
                        } else if (f == QLatin1String("Faecher")) {
                            while (x.readNextStartElement()) {
                                // The attribute must be fetched first, since reading the text
                                // moves the reader to the end of the element.
                                const QString feld = x.attributes().value(QStringLiteral("F")).toString();
                                k.felder.append({feld, elementText(x)});
                            }
                        } else
                            x.skipCurrentElement();
                    }
                    karten << k;
                }
            } else
                x.skipCurrentElement();
        }
        // The loops end alike at the end of the file and at a parse error, so a broken or cut-off
        // file shows up just here. PGC can be judged only now as well, as it may come last.
        // Nothing has been staged up to this point.
        if (x.hasError() || pgc != QLatin1String("ZLSZGD"))
            throw ungueltig;
        // Year and half-year hold for the whole file. A half-year that is no number becomes 0, and
        // aufnehmen then drops all rows.
        const int sj = SchuljahrStartYear(schuljahr);
        const int hj = ganzzahl(halbjahr, 0);
        // The stop is looked at between cards and not between fields, so a card once begun is
        // offered with all its fields.
        for (int i = 0; i < karten.size() && weiter(i); ++i) {
            const KvnxKarte &k = karten.at(i);
            for (const auto &[feld, wert] : k.felder) {
                db::Params z;
                // "Note_DE", "Text_DE": the part after the first "_" is the code.
                setz(z, "FachKZ", feld.section(QLatin1Char('_'), 1, 1));
                // "Text_DE" gives subject DE with a text in group TEXT, "Note_DE" gives subject DE
                // with a grade in group PF. A field name with neither part stages nothing. The
                // prefix is searched anywhere in the name, and Text_ is tried first.
                if (feld.contains(QLatin1String("Text_"))) {
                    setz(z, "Text", wert);
                    setz(z, "Gruppe", QStringLiteral("TEXT"));
                } else if (feld.contains(QLatin1String("Note_"))) {
                    setz(z, "Note", wert.trimmed());
                    setz(z, "Gruppe", QStringLiteral("PF"));
                } else
                    continue;
                setz(z, "Name", k.name);
                setz(z, "Vorname", k.vorname);
                setz(z, "Geschlecht", k.geschlecht);
                if (k.geburtsdatum.isValid())
                    setz(z, "Geburtsdatum", k.geburtsdatum);
                setz(z, "Geburtsort", k.geburtsort);
                setz(z, "SJ", sj);
                setz(z, "HJ", hj);
                setz(z, "Klasse", klasse);
                aufnehmen(z);
            }
        }
    });
}

TLeseErgebnis TNotenLeser::ReadGradesDBF(const QString &datei)
{
    return lauf(datei, [&](TLeseErgebnis &) {
        formats::DbfTable t;
        formats::DbfLimits grenzen;
        grenzen.codepage = FConvertOEM ? formats::DbfCodepage::Oem850 : formats::DbfCodepage::Windows1252;
        QString fehler;
        // The whole table is read into memory before the first row is staged, so an unreadable
        // file fails here with the reader's own reason.
        if (!formats::readDbf(datei, t, &fehler, grenzen))
            throw TLeseFehler{fehler, {}};
        for (int k = 0; k < t.rows.size() && weiter(k); ++k) {
            const QStringList &rec = t.rows.at(k);
            // The first of the fields the table has; hat: whether it has one.
            auto erste = [&](std::initializer_list<const char *> namen, bool *hat = nullptr) {
                return t.firstValue(rec, namen, hat);
            };
            QString name = erste({"Name", "Nachname", "ZUNAME", "ZUNAME_S", "FAMILIENNA"});
            const QString praefix = erste({"NAMENSPRAE"});
            // The name prefix is a field of its own and goes in front: "von" and "Berg" become
            // "von Berg". Without it the name stays as it is.
            if (!praefix.isEmpty())
                name = praefix + QLatin1Char(' ') + name;
            QDate geb;
            for (const char *n : {"Geburtsdatum", "Gebdatum", "GEBURTSDAT", "GEBURTSTAG", "GEBTAG", "Geboren"}) {
                const int i = t.fieldIndex(QLatin1String(n));
                if (i < 0)
                    continue;
                // A dBase date field holds eight digits, "20100503" for 3.5.2010; a field of
                // another type holds a date as somebody typed it. The break means that the first
                // of these fields the table has decides, even when its value is no date.
                geb = t.fields.at(i).type == 'D' ? QDate::fromString(rec.value(i), QStringLiteral("yyyyMMdd"))
                                                 : StrToDateDef(rec.value(i));
                break;
            }
            db::Params z;
            setz(z, "Name", name);
            setz(z, "Vorname", erste({"VORNAME", "VORNAME_S"}));
            geb = geburtstag(geb);
            if (geb.isValid())
                setz(z, "Geburtsdatum", geb);
            bool hat = false;
            const QString geschlecht = erste({"Geschlecht", "Sex"}, &hat);
            // An empty field says nothing about the pupil's sex.
            if (hat && !geschlecht.trimmed().isEmpty())
                setz(z, "Geschlecht", NormalizeGender(geschlecht));
            setz(z, "SJ", schuljahr(erste({"SJ", "Schuljahr"}), 0));
            setz(z, "HJ", ganzzahl(erste({"HJ", "Halbjahr"}), 0));
            setz(z, "FachKZ", erste({"FachKZ", "Fach"}));
            setz(z, "Note", erste({"Note"}));
            const QString txt = erste({"Text"});
            // A cell with exactly this text counts as no text, so a row that has no grade either
            // is dropped by aufnehmen.
            setz(z, "Text", txt == QLatin1String("(MEMO)") ? QString() : txt);
            const std::pair<const char *, const char *> kopien[] = {
                {"GEBORT", "Geburtsort"}, {"Klasse", "Klasse"},   {"Kurs", "Kurs"},         {"Anmerkung", "Anmerkung"},
                {"Fachname", "FachName"}, {"Fachgruppe", "Gruppe"}, {"Bemerkung", "Bemerkung"}, {"Lehrer", "Lehrer"}};
            for (const auto &[von, nach] : kopien) {
                // hat is set anew by each call and tells whether the table has the field just
                // asked for. A field that exists but is empty is passed on as an empty text; a
                // missing one adds no key.
                const QString w = erste({von}, &hat);
                if (hat)
                    setz(z, nach, w);
            }
            for (const char *zahl : {"Stufe", "Art"}) {
                // Text that is no number and negative numbers leave the column unset, while 0 is
                // kept.
                const int n = ganzzahl(erste({zahl}, &hat), -1);
                if (hat && n >= 0)
                    setz(z, zahl, n);
            }
            aufnehmen(z);
        }
    });
}

// ---------------------------------------------------------------- taking over

TNotenUebernahme::TNotenUebernahme(db::Connection &schule, TImportStaging &staging)
    : FSchule(schule), FStaging(staging)
{
}

// Returns false in any case, so callers can log and leave in one statement. A line reads "Name,
// Vorname 2019-1 DE: Schüler gesperrt". All values go into one arg call, so a percent sign inside
// a name is not taken for a placeholder.
bool TNotenUebernahme::fehler(const QSqlRecord &zeile, const QString &grund)
{
    const auto t = [&zeile](const char *spalte) { return zeile.value(QLatin1String(spalte)).toString(); };
    Protokoll << QStringLiteral("%1, %2 %3-%4 %5: %6")
                     .arg(t("Name"), t("Vorname"), t("SJ"), t("HJ"), t("FachKZ"), grund);
    return false;
}

// LaufAbbrechen separates errors of one row from errors that end the run. With the first kind the
// next row is tried as usual; with the second FLaufEnde is set, and zuUebernehmen then hands out
// no more rows. vorne is used for the first kind alone.
bool TNotenUebernahme::fehler(const QSqlRecord &zeile, const db::Error &e, const QString &vorne)
{
    if (!LaufAbbrechen(e))
        return fehler(zeile, vorne + e.message());
    // One sentence, and the rows after it are not tried.
    FLaufEnde = true;
    return fehler(zeile, e.message() + QStringLiteral(" – nicht übernommen; die Übernahme wurde angehalten."));
}

// Keeps one running line instead of one per row: the first row not reached appends it, later ones
// replace it with the new count, so three of them end as "3 weitere Einträge". Replacing the last
// line is right as long as nothing else is added to Protokoll after the run has ended.
bool TNotenUebernahme::nichtErreicht()
{
    if (!FLaufEnde)
        return false;
    const QString zeile = QStringLiteral("Nicht erreicht und nicht übernommen: %1 weitere Einträge.").arg(++FNichtErreicht);
    if (FNichtErreicht == 1)
        Protokoll << zeile;
    else
        Protokoll.last() = zeile;
    return true;
}

// Both take-overs get their row here, which makes the end of a run hold for both. An empty record
// tells them to return false without a line of their own.
QSqlRecord TNotenUebernahme::zuUebernehmen(qint64 stagingID)
{
    return nichtErreicht() ? QSqlRecord() : FStaging.Zeile(stagingID);
}

// Writes to the staging file, a different connection from the school database, so it cannot share
// a transaction with the take-over. Callers run it after the school's data is stored; otherwise a
// failed write would leave a row that looks done.
void TNotenUebernahme::erledigt(qint64 stagingID)
{
    FStaging.DB().exec(QStringLiteral("UPDATE %1 SET M=0, MImport=1 WHERE ID=:ID").arg(FStaging.Tabelle()),
                       {{QStringLiteral("ID"), stagingID}});
}

// The values of a staged row that the take-over uses.
struct TNotenUebernahme::Eintrag {
    QString name, vorname, geschlecht, geburtsort, fachKZ, fachName, note, text, kurs, anmerkung, lehrer, guid;
    QDate geburtsdatum;
    bool datumUnlesbar = false;
    int sj = 0;
    int hj = 0;
    int idQuelle = 0; // the pupil's ID in the school that wrote the file
    TSchuelerHinweise hinweise;

    explicit Eintrag(const QSqlRecord &r)
    {
        const auto t = [&r](const char *spalte) { return textWert(r.value(QLatin1String(spalte))); };
        name = t("Name").trimmed();
        vorname = t("Vorname").trimmed();
        geschlecht = t("Geschlecht").trimmed();
        geburtsort = t("Geburtsort").trimmed();
        fachKZ = t("FachKZ").trimmed();
        fachName = t("FachName").trimmed();
        note = t("Note").trimmed();
        // Not trimmed, unlike its neighbours, so that paragraphs and line breaks at the edges
        // reach the school database as staged.
        this->text = t("Text");
        kurs = t("Kurs").trimmed();
        anmerkung = t("Anmerkung").trimmed();
        lehrer = t("Lehrer").trimmed();
        // An invalid date alone does not tell an empty field from an unreadable one. The flag set
        // next does: it looks for the prefix that StagingDatumText writes, so the word there and
        // here must stay the same.
        geburtsdatum = AustauschDatum(QDate::fromString(t("Geburtsdatum").left(10), Qt::ISODate));
        // A date the file wrote but that names no day must not pass for "no date".
        datumUnlesbar = StagingDatumText(r.value(QStringLiteral("Geburtsdatum"))).startsWith(QLatin1String("unlesbar"));
        sj = r.value(QStringLiteral("SJ")).toInt();
        hj = r.value(QStringLiteral("HJ")).toInt();
        guid = t("GUID").trimmed();
        idQuelle = r.value(QStringLiteral("ID_Quelle")).toInt();
        hinweise.Klasse = t("Klasse").trimmed();
        hinweise.Stufe = r.value(QStringLiteral("Stufe")).toInt();
        hinweise.SNR = r.value(QStringLiteral("SNR")).toInt();
    }
    TSchuelerIdentitaet identitaet() const
    {
        TSchuelerIdentitaet w;
        w.Name = name;
        w.Vorname = vorname;
        w.Geschlecht = geschlecht;
        w.Geburtsort = geburtsort;
        w.Geburtsdatum = geburtsdatum;
        return w;
    }
    bool vollstaendig() const
    {
        // Does not look at the pupil's name, which the caller has to test itself. A text of blanks
        // alone counts as missing.
        return sj > 0 && hj > 0 && !fachKZ.isEmpty() && (!note.isEmpty() || !text.trimmed().isEmpty());
    }
};


TSchuelerTreffer TNotenUebernahme::schueler(const Eintrag &e)
{
    // Made at the first row that needs it and kept for the later rows of this object, for both
    // kinds of take-over.
    if (!FZuordnung)
        FZuordnung = std::make_unique<TSchuelerZuordnung>(FSchule);
    const TSchuelerIdentitaet wer = e.identitaet();
    // A file that left this school comes back to the pupil it left with, also
    // when the office corrected his name meanwhile; a match by name alone must
    // fit the class, level and number the file gives.
    TSchuelerHinweise h = e.hinweise;
    h.Noten = true; // every row brings a grade or a text
    // Only the grade-book file keeps the pupil's ID, and it is always this school's.
    TSchuelerTreffer t = FZuordnung->Suchen(wer, h, {e.idQuelle, e.guid, true});
    // With an unreadable birth date a match by name could hit a namesake, so just a match by
    // origin, the ID or GUID the file carries, is let through. Any other result is replaced by an
    // uncertain one without a pupil, and the caller logs its reason.
    if (e.datumUnlesbar && !t.PerHerkunft) {
        t = TSchuelerTreffer{};
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Geburtsdatum unlesbar");
        return t;
    }
    // The hint is logged once per pupil and not per row: a pupil with twelve grades gets one line,
    // as FUmbenannt remembers his ID. The row is taken over all the same.
    if (t.gefunden() && (t.Hier || t.Abgaenger) && !FUmbenannt.contains(t.ID)) {
        FUmbenannt.insert(t.ID);
        Protokoll << t.HinweisText(wer);
    }
    return t;
}

// Takes one row in a fixed order: complete, pupil found, not locked, merged and committed, then
// marked as done. Each refusal before the transaction returns with nothing written, and the result
// is true just when the row was also marked in the staging table.
bool TNotenUebernahme::TakeOverRowIntoNotensammlung(qint64 stagingID)
{
    const QSqlRecord zeile = zuUebernehmen(stagingID);
    if (zeile.isEmpty())
        return false;
    const Eintrag e(zeile);
    if (e.name.isEmpty() || e.vorname.isEmpty() || !e.vollstaendig())
        return fehler(zeile, QStringLiteral("Unvollständiger Eintrag (Schuljahr, Halbjahr, Fach, Note oder Text fehlt)"));
    try {
        // Grades are for pupils the school has: a file of grades makes no pupil.
        const TSchuelerTreffer treffer = schueler(e);
        if (!treffer.gefunden())
            return fehler(zeile, treffer.Grund + QStringLiteral(" – ") + e.identitaet().Text());
        const int sid = treffer.ID;
        // A locked pupil's entries stay as they are, his grade collection included.
        if (SchuelerGesperrt(FSchule, sid))
            return fehler(zeile, QStringLiteral("Schüler gesperrt"));
        // Begun after the checks, so no refusal leaves it open. An error in find or merge leaves
        // the block before the commit.
        db::Transaction t(FSchule);
        TNotensammlungRepository repo(FSchule);
        repo.setSperreBeachten(true); // a lock set on another machine after the check holds too
        // Values the file leaves empty keep what the grade collection holds:
        // a text sent alone must not wipe the grade entered for the subject.
        TNotenEingang w;
        w.FachName = e.fachName;
        w.Note = e.note;
        w.Kurs = e.kurs;
        w.Anmerkung = e.anmerkung;
        w.Lehrer = e.lehrer;
        w.Text = e.text;
        // The entry gets the day of the take-over at midnight; the staging table's own Datum
        // column is not used.
        w.Datum = QDateTime(QDate::currentDate(), QTime(0, 0));
        // Looks up the old text for the hint alone, and before merge, because afterwards the
        // stored text would already contain the new one. The appending itself is done by merge,
        // which gets the same switch.
        if (TextAnhaengen && !e.text.trimmed().isEmpty())
            if (const std::optional<TNotensammlungZeile> alt = repo.find(sid, e.sj, e.hj, e.fachKZ))
                textSchonDa(zeile, alt->Text, e.text);
        repo.merge(sid, e.sj, e.hj, e.fachKZ, w, TextAnhaengen);
        t.commit();
    } catch (const db::Error &err) {
        return fehler(zeile, err, QString());
    }
    try {
        // Comes after the commit, so a row is never marked as done while its grade could still be
        // rolled back.
        erledigt(stagingID);
    } catch (const db::Error &err) {
        return fehler(zeile, err, QString());
    }
    return true;
}

void TNotenUebernahme::textSchonDa(const QSqlRecord &zeile, const QString &alt, const QString &neu)
{
    // Just adds a hint to the log. It does not go through fehler, because the row is not refused
    // and the take-over goes on.
    if (!TextSchonAngefuegt(alt, neu))
        return;
    const auto t = [&zeile](const char *spalte) { return zeile.value(QLatin1String(spalte)).toString(); };
    Protokoll << QStringLiteral("%1, %2 %3-%4 %5: Hinweis: Text steht schon so da, nicht noch einmal angefügt")
                     .arg(t("Name"), t("Vorname"), t("SJ"), t("HJ"), t("FachKZ"));
}

// Writes one row into the pupil's existing report card. The document is loaded and changed in
// memory, and the database sees nothing of it until schreiben, so each return before that leaves
// the stored card untouched.
bool TNotenUebernahme::TakeOverRowIntoZeugnis(qint64 stagingID)
{
    const QSqlRecord zeile = zuUebernehmen(stagingID);
    if (zeile.isEmpty())
        return false;
    const Eintrag e(zeile);
    // Less strict than vollstaendig: neither grade nor text is required here.
    if (e.sj <= 0 || e.hj <= 0 || e.fachKZ.isEmpty())
        return fehler(zeile, QStringLiteral("Unvollständiger Eintrag (Schuljahr, Halbjahr oder Fach fehlt)"));
    try {
        const TSchuelerTreffer treffer = schueler(e);
        if (!treffer.gefunden())
            return fehler(zeile, treffer.Grund + QStringLiteral(" – ") + e.identitaet().Text());
        const int sid = treffer.ID;
        const QString schuljahr = JahrToSchuljahr(e.sj);
        // The left join keeps a card whose pupil row is gone. When several cards fit, the one with
        // the lowest ID is taken, as just the first row is read.
        db::Rows q = FSchule.query(
            QStringLiteral("SELECT z.ID, z.MLock, s.MLock FROM Zeugnisse z LEFT JOIN Schueler s ON s.ID=z.SchuelerID"
                           " WHERE z.SchuelerID=:SID AND z.Schuljahr=:SJ AND z.Halbjahr=:HJ AND z.Formulartyp=:FT"
                           " ORDER BY z.ID"),
            {{QStringLiteral("SID"), sid},
             {QStringLiteral("SJ"), schuljahr},
             {QStringLiteral("HJ"), e.hj},
             {QStringLiteral("FT"), QStringLiteral("KVZ")}});
        if (!q.next())
            return fehler(zeile, QStringLiteral("Kein Zeugnis für %1, Halbjahr %2").arg(schuljahr).arg(e.hj));
        const int zid = q.value(0).toInt();
        // The card's lock and the pupil's lock both count; a NULL in either is taken as not
        // locked.
        const bool gesperrt =
            (!q.value(1).isNull() && q.value(1).toBool()) || (!q.value(2).isNull() && q.value(2).toBool());
        // Both locks and the ID are copied out before this; the query is closed before the same
        // connection loads and writes the card.
        q.finish();
        if (gesperrt)
            return fehler(zeile, QStringLiteral("Zeugnis gesperrt"));
        TZeugnisRepository karten(FSchule);
        wp::Document doc;
        QString grund;
        // These bytes are kept unchanged beside the parsed document, because schreiben wants the
        // state that was read as well as the new one.
        const QByteArray gelesen = karten.loadDocumentData(zid);
        if (!ZeugnisDokumentLaden(doc, gelesen, &grund))
            return fehler(zeile, QStringLiteral("Fehler beim Aktualisieren des Zeugnisses: ") + grund);
        // Text modules are filled for the card's pupil.
        LoadSchueler(sid, FSchule);
        TNotensammlungZeile z;
        z.FachKZ = e.fachKZ;
        z.Note = e.note;
        z.Kurs = e.kurs;
        z.FachName = e.fachName;
        z.Anmerkung = e.anmerkung;
        z.Text = e.text;
        const QString textFeld = QStringLiteral("Text_") + e.fachKZ + QStringLiteral("@zeugnis");
        if (TextAnhaengen && !e.text.isEmpty()) {
            // No value means that the form has no such field; the file's text then stays in z as
            // it is. With a field, an empty one included, the hint is worked out against the old
            // text before TextAnfuegen joins old and new.
            const std::optional<QString> alt = wp::fieldText(doc, textFeld);
            if (alt) {
                textSchonDa(zeile, *alt, e.text);
                z.Text = TextAnfuegen(*alt, e.text);
            }
        }
        // The result is the number of fields filled, so 0 means the form has no place for this
        // entry. The pupil must have been loaded before this, as the text modules take their
        // values from him.
        bool geschrieben = NotensammlungInDokument(doc, {z}, Textbaustein) > 0;
        // An absence count also fills the grade field of that code where the form has one.
        if (IstFehlzeitenKZ(e.fachKZ) &&
            FieldSetText(doc, QStringLiteral("Note_") + e.fachKZ + QStringLiteral("@zeugnis"), e.note))
            geschrieben = true;
        // Checked before averages and writing, so a card that would not change is not stored
        // again, and the log names the field that was looked for.
        if (!geschrieben)
            return fehler(zeile, QStringLiteral("Das Zeugnisformular hat kein Feld für diesen Eintrag (") +
                                     NotensammlungFeldname(z) + QLatin1Char(')'));
        // Averages follow the grades that just arrived.
        QString durchschnitt;
        FormularDNotenSetzen(doc, SkalaDerKarte(FSchule, zid), UserSettings.DNotenAnzeige, durchschnitt);
        // Can refuse without throwing. A lock is reported with its own reason alone, any other
        // refusal with the general sentence in front; in both cases the row keeps its mark in the
        // staging table.
        const TKartenSchreibErgebnis karte = karten.schreiben(zid, gelesen, doc);
        if (!karte.geschrieben())
            return fehler(zeile, karte.gesperrt() ? karte.Grund
                                                  : QStringLiteral("Fehler beim Aktualisieren des Zeugnisses: ") + karte.Grund);
        erledigt(stagingID);
    } catch (const db::Error &err) {
        return fehler(zeile, err, QStringLiteral("Fehler beim Aktualisieren des Zeugnisses: "));
    }
    return true;
}
