/*
 * Reads grades, texts and absences out of stored report-card documents and writes them as text,
 * dBase table, spreadsheet or XML, or into the grade table of a grade-book file. SelectZeugnisse
 * turns the public selection fields into the list FZeugnisse, which holds the pupil data but not
 * the documents. Each writer then goes through jedesZeugnis, which loads one document after the
 * other and hands it to the writer's callback. The four plain writers work on whatever FZeugnisse
 * holds, so SelectZeugnisse has to run before them; WriteGradeBookFile calls it itself. Unlesbar,
 * Ersetzt and OhneText are emptied at the start of each run and describe the last one only.
 */
#include "exchange/ZLZeugnisdatenExport.h"
#include "platform/os/PrivateFiles.h"

#include "core/ZLProg.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "platform/db/Connection.h"
#include "platform/formats/Codepage.h"
#include "platform/formats/Dbf.h"
#include "platform/formats/SheetWriter.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/ZLSchule.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QXmlStreamWriter>

namespace {

// Appended to an absence code to get its field name in the document: "FST" becomes "FST@zeugnis".
const QString kZ = QStringLiteral("@zeugnis");

// The absence codes the grade reader of the grade collection does not take.
const QStringList &weitereFehlzeiten()
{
    // Built on the first call and handed out by reference afterwards. ReadZeugnisEintraege appends
    // the entries in this order.
    static const QStringList codes = {QStringLiteral("FST"), QStringLiteral("FSTE"), QStringLiteral("FSTUE"),
                                      QStringLiteral("VSP"), QStringLiteral("VSPE"), QStringLiteral("VSPUE")};
    return codes;
}

QString datumText(const QDate &d)
{
    // No date stays empty: "30.12.1899" would read as a real birthday elsewhere.
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Counterpart of datumText for the XML file: 2 May 2010 becomes "2010-05-02", an invalid date an
// empty text.
QString isoDatum(const QDate &d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// Turns a database value into a date, with an invalid QDate standing for "none", which datumText
// and isoDatum then write as an empty text.
QDate datum(const QVariant &v)
{
    if (v.isNull())
        return {};
    // When the direct conversion fails, only the first ten characters are tried as an ISO date, so
    // a time of day after the date does no harm.
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    // The comparison is strict: 31.12.1899 and everything before it count as no date, 1.1.1900 is
    // the first day kept.
    return d.isValid() && d > QDate(1899, 12, 31) ? d : QDate();
}

// Stores the text if the caller wants one and always returns false, so that a writer can set its
// message and leave in a single return statement. A null fehler is allowed.
bool setzeFehler(QString *fehler, const QString &text)
{
    if (fehler)
        *fehler = text;
    return false;
}

} // namespace

// Entries of the grade collection come first, in the order its reader delivers them, then the
// further absence codes. Values that are not there become empty texts, so callers need not tell
// "missing" from "empty".
QList<TZeugnisdatenEintrag> ReadZeugnisEintraege(const wp::Document &doc)
{
    QList<TZeugnisdatenEintrag> out;
    for (const TZeugnisEintrag &e : ZeugnisEintraegeLesen(doc)) {
        // Check-box tables are states, not grades of a subject.
        if (e.FachKZ.startsWith(QLatin1String("AKTB_")))
            continue;
        const TNotensammlungWerte &w = e.Werte;
        // The braces fill TZeugnisdatenEintrag by position: FachKZ, Note, Kurs, Anmerkung, Text,
        // WahlfachName. Reordering the struct would silently swap columns, as all members are
        // strings.
        out.append({e.FachKZ, w.Note.value_or(QString()), w.Kurs.value_or(QString()),
                    w.Anmerkung.value_or(QString()), w.Text.value_or(QString()), w.FachName.value_or(QString())});
    }
    // An absence count travels in Note, so " 3 " in the field "FST@zeugnis" ends up as "3" in the
    // grade column of the row with FachKZ "FST". A missing field or one with blanks only gives no
    // entry.
    for (const QString &code : weitereFehlzeiten()) {
        const QString wert = wp::fieldText(doc, code + kZ).value_or(QString()).trimmed();
        if (!wert.isEmpty())
            out.append({code, wert, {}, {}, {}, {}});
    }
    return out;
}

// Only a reference is kept, so the connection has to outlive this object.
TZeugnisdatenExport::TZeugnisdatenExport(db::Connection &schule) : FDB(schule) {}

// Builds the WHERE clause from the selection fields and puts the matching values into p; each
// placeholder in the text needs its entry there under the same name. With alias "z", school year
// "2019/2020", half-year 0 and class "5a" the result is " WHERE z.ID IS NOT NULL AND
// (z.Schuljahr=:Schuljahr) AND (z.Klasse=:Klasse) AND (z.Formulartyp=:Formulartyp)".
QString TZeugnisdatenExport::bedingung(const QString &alias, QVariantMap &p) const
{
    const QString a = alias + QLatin1Char('.');
    // This first condition lets each later part start with AND, whichever of the optional ones are
    // present.
    QString sql = QStringLiteral(" WHERE ") + a + QStringLiteral("ID IS NOT NULL");
    if (!ASchuljahr.isEmpty()) {
        sql += QStringLiteral(" AND (") + a + QStringLiteral("Schuljahr=:Schuljahr)");
        p.insert(QStringLiteral("Schuljahr"), ASchuljahr);
    }
    if (AHalbjahr > 0) {
        sql += QStringLiteral(" AND (") + a + QStringLiteral("Halbjahr=:Halbjahr)");
        p.insert(QStringLiteral("Halbjahr"), AHalbjahr);
    }
    // "<M>" and "<AB>" must match exactly, while "<ALLE>" is accepted in any case. "<M>" tests the
    // mark alone and so takes marked cards of every class, leavers included.
    if (AKlasse == QLatin1String("<M>")) {
        sql += QStringLiteral(" AND (") + a + QStringLiteral("M=:MTrue)");
        p.insert(QStringLiteral("MTrue"), true);
    } else if (AKlasse == QLatin1String("<AB>")) {
        sql += QStringLiteral(" AND (") + a + QStringLiteral("Klasse=:KlasseAB)");
        // The extra IS NULL is needed because SQL does not treat NULL<>'<AB>' as true; without it,
        // cards with no class would drop out. The brackets keep the OR apart from the AND
        // conditions around it.
        p.insert(QStringLiteral("KlasseAB"), QStringLiteral("<AB>"));
    } else if (AKlasse.toUpper() == QLatin1String("<ALLE>")) {
        // Report cards without class are no leavers.
        sql += QStringLiteral(" AND (") + a + QStringLiteral("Klasse<>:KlasseAB OR ") + a +
               QStringLiteral("Klasse IS NULL)");
        p.insert(QStringLiteral("KlasseAB"), QStringLiteral("<AB>"));
    } else if (AKlasse.isEmpty()) {
        // No class can be stored as an empty text or as NULL, and both are meant here.
        sql += QStringLiteral(" AND (") + a + QStringLiteral("Klasse=:Klasse OR ") + a + QStringLiteral("Klasse IS NULL)");
        p.insert(QStringLiteral("Klasse"), QStringLiteral("")); // an empty text, not NULL
    } else {
        sql += QStringLiteral(" AND (") + a + QStringLiteral("Klasse=:Klasse)");
        p.insert(QStringLiteral("Klasse"), AKlasse);
    }
    // Applies to every selection: cards with another form type are not exported, whatever the
    // class entry says.
    sql += QStringLiteral(" AND (") + a + QStringLiteral("Formulartyp=:Formulartyp)");
    p.insert(QStringLiteral("Formulartyp"), QStringLiteral("KVZ"));
    return sql;
}

// Fills FZeugnisse anew and returns its size. 0 means that nothing matched, -1 that the database
// reported an error. The inner join leaves out cards whose pupil record does not exist.
int TZeugnisdatenExport::SelectZeugnisse()
{
    FZeugnisse.clear();
    QVariantMap p;
    // The loop below reads the columns by position, 0 to 13, so the SELECT list and the indexes
    // have to change together. z.ID at the end of the ORDER BY gives cards with equal half-year
    // and name a fixed order.
    const QString sql =
        QStringLiteral("SELECT z.ID, z.Schuljahr, z.Halbjahr, z.SchuelerID, z.Schulform, z.Stufe, z.Klasse,"
                       " z.Ausstellungsdatum, s.Name, s.Vorname, s.Geschlecht, s.SNR, s.Geburtsdatum, s.Geburtsort"
                       " FROM Zeugnisse z JOIN Schueler s ON z.SchuelerID=s.ID") +
        bedingung(QStringLiteral("z"), p) + QStringLiteral(" ORDER BY z.Schuljahr, z.Halbjahr, s.Name, s.Vorname, z.ID");
    try {
        db::Rows q = FDB.query(sql, p);
        while (q.next()) {
            TZeugnisdatenZeugnis z;
            z.ID = q.value(0).toInt();
            z.Schuljahr = q.value(1).toString();
            z.Halbjahr = q.value(2).toInt();
            z.SchuelerID = q.value(3).toInt();
            z.Schulform = q.value(4).toString();
            z.Stufe = q.value(5).toInt();
            z.Klasse = q.value(6).toString();
            z.Ausstellungsdatum = datum(q.value(7));
            z.Name = q.value(8).toString();
            z.Vorname = q.value(9).toString();
            z.Geschlecht = q.value(10).toString();
            z.SNR = q.value(11).toInt();
            z.Geburtsdatum = datum(q.value(12));
            z.Geburtsort = q.value(13).toString();
            FZeugnisse << z;
        }
    } catch (const db::Error &) {
        // Rows read before the error are thrown away, so that no writer can export half a
        // selection.
        FZeugnisse.clear();
        return -1;
    }
    return int(FZeugnisse.size());
}

// Builds a name from the selection: "2019/2020", half-year 1, class "<alle>" and the extension
// "xls" give "Zeugnisdaten 2019-2020-1_[alle].xlsx". The dBase name is fixed and does not depend
// on the selection.
QString TZeugnisdatenExport::Dateivorschlag(const QString &endung) const
{
    const QString e = endung.toLower();
    QString name;
    if (e == QLatin1String("dbf")) {
        name = QStringLiteral("zgdaten.dbf");
    } else {
        // The spreadsheet is asked for as "xls" but gets the extension "xlsx"; other extensions
        // are taken over in lower case.
        name = QStringLiteral("Zeugnisdaten ") + QString(ASchuljahr).replace(QLatin1Char('/'), QLatin1Char('-')) +
               QLatin1Char('-') + QString::number(AHalbjahr) + QLatin1Char('_') + AKlasse + QLatin1Char('.') +
               (e == QLatin1String("xls") ? QStringLiteral("xlsx") : e);
    }
    // A class such as "5/6" would otherwise be taken for a folder and a file in it; here it
    // becomes "5_6".
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        name.replace(c, QLatin1Char('_'));
    // Angle brackets are not allowed in Windows file names, and the special class entries contain
    // them.
    return name.replace(QLatin1Char('<'), QLatin1Char('[')).replace(QLatin1Char('>'), QLatin1Char(']'));
}

// The names stand in the order in which ExportText lists its values; a new column has to be added
// in both places. There is none for the text assessments, which is why OhneText exists.
QString TZeugnisdatenExport::TextKopf()
{
    return QStringLiteral(
        "SNR;NAME;VORNAME;GESCHLECHT;GEBDATUM;GEBORT;SJ;HJ;SCHULFORM;STUFE;KLASSE;FACHKZ;FACHNAME;NOTE;KURS;ANMERKUNG");
}

// Calls f exactly once for each card reached, in the order of FZeugnisse, including cards whose
// document could not be loaded. That way the XML file still has an element with the pupil's data
// for them. The three name lists are cleared first, so the callbacks may simply append.
bool TZeugnisdatenExport::jedesZeugnis(
    const std::function<void(const TZeugnisdatenZeugnis &, const wp::Document &)> &f)
{
    Unlesbar.clear();
    Ersetzt.clear();
    OhneText.clear();
    const int gesamt = int(FZeugnisse.size());
    for (int i = 0; i < gesamt; ++i) {
        const TZeugnisdatenZeugnis &z = FZeugnisse[i];
        wp::Document doc;
        QByteArray daten;
        try {
            // The document is fetched by ID only when its turn comes, so only one is held in
            // memory at a time.
            daten = FDB.scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:ID"),
                               {{QStringLiteral("ID"), z.ID}})
                        .toByteArray();
        } catch (const db::Error &) {
            // A database error with a single card does not end the run: the empty data leads to
            // the same branch as an unreadable document, and the pupil is listed in Unlesbar.
            daten.clear();
        }
        // A card that cannot be read gives no entries, and is named afterwards.
        const bool geladen = !daten.isEmpty() && ZeugnisDokumentLaden(doc, daten);
        if (geladen) {
            f(z, doc);
        } else {
            Unlesbar << z.Name + QStringLiteral(", ") + z.Vorname;
            // A fresh document is passed instead of doc, so nothing that a failed load has left in
            // doc can reach the output.
            const wp::Document leer;
            f(z, leer);
        }
        // The count starts at 1 and is reported after f has run. Returning false on the last card
        // still counts as a cancel, although all cards have been handled by then.
        if (Fortschritt && !Fortschritt(i + 1, gesamt))
            return false;
    }
    return true;
}

// Collects all lines in memory and opens the file only after the loop, so a cancelled run leaves a
// file already at that path alone. A card without entries adds no line.
bool TZeugnisdatenExport::ExportText(const QString &datei, QString *fehler)
{
    // With ";" as separator the value a;"b" is written as "a;""b""": inner quotes are doubled and
    // the whole is put in quotes. Other values stay as they are.
    auto wert = [this](QString v) {
        // A separator or a quote inside a value would shift the columns after it.
        if (v.contains(sTrenn) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')) ||
            v.contains(QLatin1Char('\r')))
            v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return v;
    };
    QStringList zeilen{TextKopf()};
    const bool fertig = jedesZeugnis([&](const TZeugnisdatenZeugnis &z, const wp::Document &doc) {
        for (const TZeugnisdatenEintrag &e : ReadZeugnisEintraege(doc)) {
            const QString wer = z.Name + QStringLiteral(", ") + z.Vorname;
            // A pupil with several text assessments is listed once. Two pupils with the same name
            // also share one item, since only the name is compared.
            if (!e.Text.isEmpty() && !OhneText.contains(wer))
                OhneText << wer;
            // Same order as the names in TextKopf, with WahlfachName under FACHNAME. e.Text is
            // left out on purpose of the layout and only reported through OhneText.
            const QStringList werte{QString::number(z.SNR), z.Name, z.Vorname, z.Geschlecht,
                                    datumText(z.Geburtsdatum), z.Geburtsort, z.Schuljahr,
                                    QString::number(z.Halbjahr), z.Schulform, QString::number(z.Stufe), z.Klasse,
                                    e.FachKZ, e.WahlfachName, e.Note, e.Kurs, e.Anmerkung};
            QStringList teile;
            for (const QString &v : werte)
                teile << wert(v);
            zeilen << teile.join(sTrenn);
        }
    });
    if (!fertig)
        return setzeFehler(fehler, QStringLiteral("Abgebrochen"));
    // The chain stops at the first step that fails, and errorString is then read from the same
    // file object. commit has to come last, and its failure counts like a failed write.
    os::PrivateFile f(datei);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(formats::toWindows1252OrUtf8(zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) < 0 ||
        !f.commit())
        return setzeFehler(fehler, f.errorString());
    return true;
}

// Declares the columns, collects one row per entry and writes table and memo file at the end. Rows
// are plain string lists matched to the fields by position, so the 18 calls of feld and the 18
// values below must keep the same order.
bool TZeugnisdatenExport::ExportDBF(const QString &datei, QString *fehler)
{
    formats::DbfTable t;
    const auto feld = [&t](const char *name, char typ, int laenge) {
        formats::DbfField f;
        f.name = QString::fromLatin1(name);
        f.type = typ;
        f.length = laenge;
        t.fields << f;
    };
    // dBase allows ten characters for a field name; GESCHLECHT uses all of them.
    feld("BZ", 'C', 60);
    feld("SNR", 'N', 11);
    feld("NAME", 'C', 40);
    feld("VORNAME", 'C', 40);
    feld("GESCHLECHT", 'C', 1);
    feld("GEBDATUM", 'D', 8);
    feld("GEBORT", 'C', 60);
    feld("SJ", 'C', 9);
    feld("HJ", 'N', 11);
    feld("SCHULFORM", 'C', 4);
    feld("STUFE", 'N', 11);
    feld("KLASSE", 'C', 25);
    feld("FACHKZ", 'C', 40);
    feld("FACHNAME", 'C', 60);
    feld("NOTE", 'C', 20);
    feld("KURS", 'C', 6);
    feld("ANMERKUNG", 'C', 10);
    // A memo field holds a reference of ten characters in the row while the text lies in the memo
    // file, so this length does not limit the assessment.
    feld("TEXT", 'M', 10);
    const bool fertig = jedesZeugnis([&](const TZeugnisdatenZeugnis &z, const wp::Document &doc) {
        // A date field takes its value without separators: 2 May 2010 is stored as "20100502", and
        // a missing date stays empty.
        for (const TZeugnisdatenEintrag &e : ReadZeugnisEintraege(doc))
            t.rows << QStringList{QStringLiteral("Zeugnis"),
                                  QString::number(z.SNR),
                                  z.Name,
                                  z.Vorname,
                                  z.Geschlecht,
                                  z.Geburtsdatum.isValid() ? z.Geburtsdatum.toString(QStringLiteral("yyyyMMdd"))
                                                           : QString(),
                                  z.Geburtsort,
                                  z.Schuljahr,
                                  QString::number(z.Halbjahr),
                                  z.Schulform,
                                  QString::number(z.Stufe),
                                  z.Klasse,
                                  e.FachKZ,
                                  e.WahlfachName,
                                  e.Note,
                                  e.Kurs,
                                  e.Anmerkung,
                                  e.Text};
    });
    if (!fertig)
        return setzeFehler(fehler, QStringLiteral("Abgebrochen"));
    QList<int> ersetzt;
    // The code page is picked from the finished rows, so this cannot move before the loop. ersetzt
    // receives the indexes of the rows concerned.
    const formats::DbfCodepage seite = formats::dbfCodepageFor(t, &ersetzt);
    for (int i : ersetzt) {
        // Columns 2 and 3 are NAME and VORNAME; putting a field before them would break this. A
        // pupil with several such rows is named once.
        const QString name = t.rows.at(i).at(2) + QStringLiteral(", ") + t.rows.at(i).at(3);
        if (!Ersetzt.contains(name))
            Ersetzt << name;
    }
    return formats::writeDbf(datei, t, fehler, nullptr, seite);
}

// Like the other writers it saves only after a complete run. Here Kurs comes before Note, the
// other way round from the text and dBase files; heading and rows both follow that order.
bool TZeugnisdatenExport::ExportXLS(const QString &datei, QString *fehler)
{
    formats::SheetWriter blatt(QStringLiteral("Schülerdaten"));
    blatt.setRow(0, {QStringLiteral("SNR"), QStringLiteral("Name"), QStringLiteral("Vorname"),
                     QStringLiteral("Geschlecht"), QStringLiteral("Geburtsdatum"), QStringLiteral("Geburtsort"),
                     QStringLiteral("Schuljahr"), QStringLiteral("Halbjahr"), QStringLiteral("Schulform"),
                     QStringLiteral("Stufe"), QStringLiteral("Klasse"), QStringLiteral("FachKZ"),
                     QStringLiteral("FachName"), QStringLiteral("Kurs"), QStringLiteral("Note"),
                     QStringLiteral("Anmerkung"), QStringLiteral("Text")});
    blatt.setRowHeight(0, 26.25); // 35 pixels
    // Column 4, counted from 0, is Geburtsdatum, which the rows below deliver as "dd.MM.yyyy".
    blatt.setDateColumns({4});
    // Row 0 is the heading. The counter lives outside the callback so that the rows of all cards
    // follow one another.
    int zeile = 1;
    const bool fertig = jedesZeugnis([&](const TZeugnisdatenZeugnis &z, const wp::Document &doc) {
        for (const TZeugnisdatenEintrag &e : ReadZeugnisEintraege(doc))
            blatt.setRow(zeile++, {QString::number(z.SNR), z.Name, z.Vorname, z.Geschlecht, datumText(z.Geburtsdatum),
                                   z.Geburtsort, z.Schuljahr, QString::number(z.Halbjahr), z.Schulform,
                                   QString::number(z.Stufe), z.Klasse, e.FachKZ, e.WahlfachName, e.Kurs, e.Note,
                                   e.Anmerkung, e.Text});
    });
    if (!fertig)
        return setzeFehler(fehler, QStringLiteral("Abgebrochen"));
    return blatt.save(datei, fehler);
}

// Writes one element per card and reads the document's fields directly instead of through
// ReadZeugnisEintraege, so fields with an empty value appear too. The XML is built in memory, and
// the file is opened only once every card is done.
bool TZeugnisdatenExport::ExportXML(const QString &datei, QString *fehler)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Zeugnisdaten"));
    // Without the global objects the elements are still written, only empty, so the structure of
    // the file stays the same.
    w.writeTextElement(QStringLiteral("Programm"), gProg ? gProg->PName : QString());
    w.writeTextElement(QStringLiteral("Programmversion"), gProg ? gProg->PVersion : QString());
    w.writeTextElement(QStringLiteral("PGC"), QStringLiteral("ZLSZGD"));
    w.writeTextElement(QStringLiteral("Datum"), isoDatum(QDate::currentDate()));
    w.writeTextElement(QStringLiteral("Schule"), gSchule ? gSchule->schulname1 : QString());
    w.writeTextElement(QStringLiteral("Schuljahr"), ASchuljahr);
    w.writeTextElement(QStringLiteral("Halbjahr"), QString::number(AHalbjahr));
    // For "<alle>" the element is missing altogether, whereas the selection of cards without class
    // writes it empty.
    if (AKlasse.toUpper() != QLatin1String("<ALLE>"))
        w.writeTextElement(QStringLiteral("Klasse"), AKlasse);
    w.writeStartElement(QStringLiteral("Zeugnisse"));
    const bool fertig = jedesZeugnis([&](const TZeugnisdatenZeugnis &z, const wp::Document &doc) {
        auto feld = [&doc](const QString &name) { return wp::fieldText(doc, name).value_or(QString()); };
        w.writeStartElement(QStringLiteral("Zeugnis"));
        w.writeAttribute(QStringLiteral("ID"), QString::number(z.ID));
        // The card's own half-year, so that a file of all school years still says which one it is.
        w.writeAttribute(QStringLiteral("SJ"), z.Schuljahr);
        w.writeAttribute(QStringLiteral("HJ"), QString::number(z.Halbjahr));
        w.writeTextElement(QStringLiteral("Name"), z.Name);
        w.writeTextElement(QStringLiteral("Vorname"), z.Vorname);
        w.writeTextElement(QStringLiteral("Geschlecht"), z.Geschlecht);
        w.writeTextElement(QStringLiteral("Geburtsdatum"), isoDatum(z.Geburtsdatum));
        w.writeTextElement(QStringLiteral("Geburtsort"), z.Geburtsort);
        w.writeTextElement(QStringLiteral("Schulform"), z.Schulform);
        w.writeTextElement(QStringLiteral("Stufe"), QString::number(z.Stufe));
        w.writeTextElement(QStringLiteral("Klasse"), z.Klasse);
        w.writeTextElement(QStringLiteral("Ausstellungsdatum"), isoDatum(z.Ausstellungsdatum));
        w.writeStartElement(QStringLiteral("Faecher"));
        for (const QString &name : wp::fieldNames(doc)) {
            // Only fields with one of these four prefixes become Fach elements; the test respects
            // upper and lower case.
            if (!name.startsWith(QLatin1String("Text_")) && !name.startsWith(QLatin1String("Note_")) &&
                !name.startsWith(QLatin1String("Kurs_")) && !name.startsWith(QLatin1String("Fach_")))
                continue;
            w.writeStartElement(QStringLiteral("Fach"));
            // Everything from the "@" on is cut off, but the prefix stays: "Note_K@..." gives
            // F="Note_K". Grade, course and text of one subject are therefore separate elements.
            w.writeAttribute(QStringLiteral("F"), name.section(QLatin1Char('@'), 0, 0));
            w.writeCharacters(feld(name));
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeTextElement(QStringLiteral("Versetzungsvermerk"), feld(QStringLiteral("Versetzungsvermerk")));
        // Each of these six elements is written for every card, empty when the document lacks the
        // field.
        for (const char *code : {"FTG", "FTGUE", "FST", "FSTUE", "VSP", "VSPUE"})
            w.writeTextElement(QString::fromLatin1(code), feld(QString::fromLatin1(code) + kZ));
        w.writeEndElement();
    });
    if (!fertig)
        return setzeFehler(fehler, QStringLiteral("Abgebrochen"));
    // Closes Zeugnisse, then the root element. The buffer is complete only after writeEndDocument,
    // so the file is written after it.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    os::PrivateFile f(datei);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) < 0 || !f.commit())
        return setzeFehler(fehler, f.errorString());
    return true;
}

// Describes the selection for NotenbuchSchritte as two queries plus a callback that fills the
// grade table. The callback reads FZeugnisse only when it is run, so SelectZeugnisse has to
// succeed before NotenbuchdateiSchreiben is called.
TNotenbuchErgebnis TZeugnisdatenExport::WriteGradeBookFile(const QString &datei, const QString &kennwort)
{
    TNotenbuchAuswahl a;
    // The alias is the full table name because both queries use the table without a short form.
    // Both share the values collected in a.Werte.
    const QString b = bedingung(QStringLiteral("Zeugnisse"), a.Werte);
    a.SchuelerSQL = QStringLiteral("SELECT * FROM Schueler JOIN Zeugnisse ON Schueler.ID=Zeugnisse.SchuelerID") + b;
    a.DokumenteSQL = QStringLiteral("SELECT * FROM Dokumente JOIN Zeugnisse ON Dokumente.PID=Zeugnisse.SchuelerID") + b;
    const auto eintraege = [this](db::Connection &nb) {
        const QString sql = QStringLiteral(
            "INSERT INTO Notensammlung (SID, SJ, HJ, FachKZ, FachName, Note, Kurs, Anmerkung, Text, Datum)"
            " VALUES (:SID, :SJ, :HJ, :FachKZ, :FachName, :Note, :Kurs, :Anmerkung, :Text, :Datum)");
        const bool fertig = jedesZeugnis([&](const TZeugnisdatenZeugnis &z, const wp::Document &doc) {
            for (const TZeugnisdatenEintrag &e : ReadZeugnisEintraege(doc)) {
                // Empty texts are stored as NULL.
                auto wert = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
                // SJ is the first year as a number: "2019/2020" becomes 2019. A school year that
                // does not begin with four digits would give 0.
                nb.exec(sql, {{QStringLiteral("SID"), z.SchuelerID},
                              {QStringLiteral("SJ"), z.Schuljahr.left(4).toInt()},
                              {QStringLiteral("HJ"), z.Halbjahr},
                              {QStringLiteral("FachKZ"), e.FachKZ},
                              {QStringLiteral("FachName"), wert(e.WahlfachName)},
                              {QStringLiteral("Note"), wert(e.Note)},
                              {QStringLiteral("Kurs"), wert(e.Kurs)},
                              {QStringLiteral("Anmerkung"), wert(e.Anmerkung)},
                              {QStringLiteral("Text"), wert(e.Text)},
                              {QStringLiteral("Datum"), z.Ausstellungsdatum.isValid() ? QVariant(z.Ausstellungsdatum)
                                                                                       : QVariant()}});
            }
        });
        // The callback returns nothing, so an exception is its only way to report a cancel to the
        // code that runs it.
        if (!fertig)
            throw db::Error(db::ErrorCode::General, QStringLiteral("Abgebrochen"));
    };
    // Only a failed query ends here, before the grade-book file is touched. An empty selection
    // returns 0 and goes on.
    if (SelectZeugnisse() < 0) {
        TNotenbuchErgebnis e;
        e.Anweisung = QStringLiteral("Datenbankfehler");
        return e;
    }
    return NotenbuchdateiSchreiben(datei, kennwort, NotenbuchSchritte(FDB, a, eintraege));
}
