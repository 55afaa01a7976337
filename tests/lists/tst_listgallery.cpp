// The built-in list templates: each one is found by name, reads as the list it
// stands for, and prepares on the sample school without a value left unanswered.
// The gallery writes the first page of every template as PNG (for a look) and
// the whole list as PDF into the folder "listgallery" of the build folder.

#include "core/Data.h"
#include "core/PrintSelection.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "lists/fZLPreviewFR.h"
#include "support/PdfText.h"
#include "platform/report/DataSource.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/PupilsDB.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextCursor>

#include <algorithm>

using namespace kvtest;

namespace {

// Holds what everyTemplateIsBuiltIn compares a parsed template with. The strings are literals with
// static lifetime, which lets the table below be constexpr. An empty master does two things: it
// demands that the page has no named master band, and it skips the check for a page header and
// footer.
struct Entry {
    const char *name;
    const char *master; // the master band, or empty for a page without bands
    // Compared with the one page the template must have. A landscape page comes out as 297 by 210
    // in the prepared report, which gradeColours and presentationForm check.
    bool landscape;
    // With 2 the rows run down the left half of the page and go on in the right half. gradeColours
    // and birthdayColumns test that order on two of these templates.
    int columns;
};

// The 36 built-in templates with the master band and page each one must have.
constexpr Entry kTemplates[] = {
    {"FR3_Schuelerliste", "Schueler", false, 1},
    {"FR3_Schuelerliste_NV", "Schueler", false, 1},
    {"FR3_Karteikarte", "Schueler", false, 1},
    {"FR3_Gruppenliste", "Gruppen", false, 1},
    {"FR3_Faecherliste", "Faecherliste", false, 1},
    {"FR3_Teilnehmerliste_Gruppen", "Schueler", false, 1},
    {"FR3_Teilnehmerliste_Gruppen_Anschrift", "Schueler", false, 1},
    {"FR3_Belegung_Wahlfaecher", "Schueler", false, 1},
    {"FR3_Belegung_REundSprachen", "Schueler", false, 1},
    {"FR3_Geburtstagskalender", "Kalender", false, 2},
    {"FR3_Liste_Schulabschluesse", "Schueler", true, 2},
    {"FR3_Aktennotiz", "Dokument", false, 1},
    {"FR3_Liste_Akteneintraege", "Dokument", false, 1},
    {"FR3_Liste_AkteneintraegeText", "Dokument", false, 1},
    {"FR3_Liste_AkteneintraegeSchueler", "Dokument", false, 1},
    {"FR3_ImportVorschauSchueler", "Schueler", false, 1},
    {"FR3_Fehlzeiten_Schule", "Fehlzeiten", false, 1},
    {"FR3_Fehlzeiten_Klasse", "Fehlzeiten", false, 1},
    {"FR3_Fehlzeiten_Schueler", "Fehlzeiten", false, 1},
    {"FR3_Fehlzeiten_Datum", "Fehlzeiten", false, 1},
    {"FR3_Erfassungsbogen_Fehlzeiten_Monat", "Schueler", true, 1},
    {"FR3_Erfassungsbogen_Fehlzeiten_Schuljahr", "Schueler", true, 1},
    {"FR3_Zeugniseintraege_Fehlzeiten", "Zeugnisse", false, 1},
    {"FR3_Zeugnisliste", "Zeugnisliste", false, 1},
    {"FR3_GesamtlisteSchuelerZeugnisse", "Zeugnisliste", false, 1},
    {"FR3_ZensurenlisteEinzelfachNoten", "Zeugnisse", true, 2},
    {"FR3_ZensurenlisteEinzelfachText", "Zeugnisse", false, 1},
    {"FR3_NotensammlungGesamtliste", "Notenliste", false, 1},
    {"FR3_NotensammlungSchueler", "Notenliste", false, 1},
    {"FR3_NotensammlungEinzelfachNoten", "Notenliste", true, 2},
    {"FR3_NotensammlungEinzelfachText", "Notenliste", false, 1},
    {"FR3_ImportVorschauNoten", "Notenliste", false, 1},
    {"FR3_ImportVorschauZeugnisse", "Notenliste", false, 1},
    {"FR3_SchuelerbogenGS34_Gutachtenkonferenz", "Zeugnisse", false, 1},
    {"FR3_SchuelerbogenGS34_Schullaufbahnempfehlung", "Zeugnisse", false, 1},
    {"FR3_Praesentation_Konferenz_Musterformular", "", true, 1},
};

// The folder lies under the current working directory of the test run, so starting the program
// elsewhere writes the gallery elsewhere. Calling this repeatedly is fine: mkpath creates what is
// missing and accepts a folder that exists.
QString galleryDir()
{
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("listgallery"));
    QDir().mkpath(dir);
    return dir;
}

// Every text printed on a page, in the order prepared.
QStringList pageTexts(const report::PreparedPage &page)
{
    // Empty texts stay in the list and lines, pictures or check boxes are left out, so an index
    // here is not an index into page.objects. Use the objects themselves where the position
    // matters, as pupilSheets does for its boxes.
    QStringList out;
    for (const report::PreparedObject &o : page.objects)
        if (o.kind == report::ObjectKind::Text)
            out << o.text;
    return out;
}

// The prepared objects of one template object, over all pages.
QList<const report::PreparedObject *> objects(const report::PreparedReport &r, const QString &name, int page = -1)
{
    // The pointers lead into r itself. They stay valid while the prepared report lives and its
    // pages are neither prepared again nor changed in length. A page of -1 takes the whole report,
    // a number takes that page alone counted from 0, and a page the report does not have gives an
    // empty list.
    QList<const report::PreparedObject *> out;
    for (int p = 0; p < r.pageCount(); ++p)
        if (page < 0 || p == page)
            for (const report::PreparedObject &o : r.pages.at(p).objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    out << &o;
    return out;
}

// Gives one entry per printed object, page by page. An object that printed nothing still counts as
// an empty string, so the list lines up with the rows: in absenceSums the three rows give "", "",
// "1" for MemoFTGUE.
QStringList objectTexts(const report::PreparedReport &r, const QString &name, int page = -1)
{
    QStringList out;
    for (const report::PreparedObject *o : objects(r, name, page))
        out << o->text;
    return out;
}

// The first object on a page whose text is `text`.
const report::PreparedObject *withText(const report::PreparedPage &page, const QString &text)
{
    // The text must match in full, including blanks and letter case; a part of a longer line is
    // not found. The result is a null pointer when nothing matches, so callers can hand it
    // straight to QVERIFY.
    for (const report::PreparedObject &o : page.objects)
        if (o.kind == report::ObjectKind::Text && o.text == text)
            return &o;
    return nullptr;
}

// Writes the first page as PNG and the list as PDF; returns the PDF's text with
// its white space simplified (the PDF keeps positions, not blanks).
QString writeGallery(const report::PreparedReport &r, const QString &name, const QString &suffix)
{
    // The suffix keeps several runs of one template apart, such as "_server" for the server
    // engine. Two calls with the same name and suffix overwrite each other's PNG and PDF.
    const QString base = galleryDir() + QLatin1Char('/') + name + suffix;
    report::renderPage(r, 0, 110).save(base + QStringLiteral(".png"));
    QString error;
    // On failure the error takes the place of the PDF text. A caller that looks for expected words
    // in the result then misses them and fails, while the callers that write a picture just for a
    // look ignore the result.
    if (!report::exportPdf(r, base + QStringLiteral(".pdf"), {name, QStringLiteral("Klarventa 7"), QString()}, &error))
        return QStringLiteral("PDF: ") + error;
    // simplified() turns each run of white space into one blank and trims the ends. Expected texts
    // with double blanks must go through the same step before they are compared, as gallery does.
    return pdfText(base + QStringLiteral(".pdf")).simplified();
}

// The report variables a template names in one group ("Schueler" → "Name", "Vorname", ...).
QStringList namesOfGroup(const report::Template &t, const QString &group)
{
    // The result keeps the spelling of the template and the order of first appearance. Callers
    // compare without regard to case, because the template and the records may differ in it.
    QStringList out;
    // Matches just a bracket that holds the group, a dot and a plain name. For the group
    // "Schueler" the text "[Schueler.Name], [Schueler.Vorname]" gives Name and Vorname, while an
    // expression with anything else inside the bracket gives nothing. The group goes into the
    // pattern unescaped, so it must be plain letters.
    const QRegularExpression re(QStringLiteral("\\[") + group + QStringLiteral("\\.([A-Za-z0-9_]+)\\]"));
    auto scan = [&](const report::Object &o) {
        for (auto it = re.globalMatch(o.text); it.hasNext();)
            out << it.next().captured(1);
    };
    // Objects can sit on the page itself or inside one of its bands, so both places are scanned.
    // The presentation page has no master band, and its names would be lost if just the bands were
    // read.
    for (const report::Page &p : t.pages) {
        for (const report::Object &o : p.objects)
            scan(o);
        for (const report::Band &b : p.bands)
            for (const report::Object &o : b.objects)
                scan(o);
    }
    // A name used in several objects would otherwise be checked, and in presentationForm entered
    // in the value map, more than once. The comparison respects case, so two spellings of one name
    // both stay.
    out.removeDuplicates();
    return out;
}

// Draws a small head and shoulders and returns it encoded as JPEG, the form in which the sample
// school stores it in the Bild column. Making it in memory spares the tests a picture file.
QByteArray jpegPhoto()
{
    QImage img(120, 160, QImage::Format_RGB32);
    img.fill(QColor(200, 215, 235));
    QPainter p(&img);
    p.setBrush(QColor(90, 110, 150));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(35, 30, 50, 60));
    // The shape reaches down to y 170 in an image of 160 rows. The painter clips the rest, so the
    // shoulders are cut off by the lower edge.
    p.drawRoundedRect(QRect(15, 100, 90, 70), 30, 30);
    // Painting has to be finished before the image is saved below. The painter would otherwise
    // still be active on img while its pixels are encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes through to bytes and must be open for writing before save() uses it. The
    // encoded picture is then returned from bytes without a further copy step.
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG");
    return bytes;
}

// The sample report-card template the program installs, unpacked into the template folder.
QString sampleReportCardTemplate()
{
    // Searches the template folder with its subfolders, so FTemplateDir must be set and the
    // templates unpacked before the call; the SampleSchool constructor does both first. Without a
    // match the path is empty, and fillReportCards stops the program.
    QDirIterator it(gProg->FTemplateDir, {QStringLiteral("Zeugnis GS Halbjahr.kvz")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// Twelve grades, with and without plus and minus. fillReportCards and importPreviews step through
// them with a modulus of 12, so that number must change together with the length of this table.
const char *const kGrades[] = {"1", "2+", "2", "3-", "4", "4-", "5", "2-", "3", "6", "1-", "5-"};

// The sample school and what its lists need beyond it: report cards made from the
// sample template with grades and texts, documents, photos, recommendations,
// electives and a leaving qualification.
struct SampleSchool {
    // A reference, not a copy: the PupilsDB has to outlive this object. In gallery the school is
    // therefore declared before the sample.
    PupilsDB &s;
    // The order of the steps matters. FillMusterschule creates the pupils and report cards, the
    // template folder is set before the templates are unpacked, fillReportCards needs both, and
    // the last part adds columns and documents to the pupils found. The globals gSchule and gProg
    // are overwritten on the way.
    explicit SampleSchool(PupilsDB &school) : s(school)
    {
        TMusterschuleGroesse size;
        // A fixed day in the first half-year of 2024/2025, matching the Schuljahr and Halbjahr set
        // below and the selection in gallery. Moving one of them means moving the others, since
        // the queries and expected texts name this school year.
        size.Stichtag = QDate(2025, 1, 20);
        size.NotenJeHalbjahr = 4;
        FillMusterschule(s.db(), size);
        // This name is among the texts gallery looks for in the PDFs, for example in the pupil
        // list and the monthly absence form. Change it in both places.
        gSchule->schulname1 = QStringLiteral("Grundschule am Lindenhof");
        gSchule->schulname2 = QStringLiteral("Offene Ganztagsschule");
        gSchule->Gruppenbezeichnung = QStringLiteral("Klasse");
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        gSchule->bundesland = QStringLiteral("NI");
        // The report-card lists print this name in square brackets as their title. gallery removes
        // exactly "[Musterschule]" before it looks for leftover brackets, so another name here
        // would make that check fail.
        gProg->FDataBase = QStringLiteral("Musterschule");
        gProg->FTemplateDir = school.folder().file(QStringLiteral("Formulare/"));
        // qFatal ends the whole test program. A QVERIFY here would merely leave the constructor,
        // and the test would go on with a half-filled school.
        if (!CreateVorlagenOrdner())
            qFatal("sample templates not unpacked");
        // This call opens and commits a transaction of its own. It stands before the transaction
        // below so that the two do not nest.
        fillReportCards();
        db::Connection &c = s.db();
        db::Transaction tx(c);
        // The IDs are read into a list before the first UPDATE, so no query on Schueler is open
        // while its rows change. Sorting by ID ties each index i to the same pupil in each run, on
        // which the patterns below depend.
        const QList<QVariant> ids = column(QStringLiteral("SELECT ID FROM Schueler ORDER BY ID"));
        for (int i = 0; i < ids.size(); ++i) {
            const int id = ids.at(i).toInt();
            // The remainders of i spread the values so that lists meet both filled and empty
            // cells. Pupil 0 gets Französisch, Fußball, GY, OBS and HSA; pupil 1 gets no WPF, but
            // Textiles Gestalten, "Chor, Schach", RS and GY. The group lists in gallery select by
            // the word Chor, and the leaving list expects HSA. The value TR is bound once and used
            // for two columns.
            c.exec(QStringLiteral("UPDATE Schueler SET WPF=:WPF, WF=:WF, AG=:AG, SchulempfehlungTR=:TR, "
                                  "SchulempfehlungEW=:EW, Schulempfehlung=:TR, Abschluss=:Abschluss, "
                                  "Telefon='0511 123456', Einschuljahr=2018, Zugangdatum=:Zugang WHERE ID=:ID"),
                   {{QStringLiteral("WPF"), i % 3 == 0 ? QStringLiteral("Französisch") : QString()},
                    {QStringLiteral("WF"), i % 4 == 1 ? QStringLiteral("Textiles Gestalten") : QString()},
                    {QStringLiteral("AG"), i % 3 == 1 ? QStringLiteral("Chor, Schach") : QStringLiteral("Fußball")},
                    {QStringLiteral("TR"), i % 2 ? QStringLiteral("RS") : QStringLiteral("GY")},
                    {QStringLiteral("EW"), i % 3 ? QStringLiteral("GY") : QStringLiteral("OBS")},
                    {QStringLiteral("Abschluss"), i % 5 == 0 ? QStringLiteral("HSA") : QString()},
                    {QStringLiteral("Zugang"), QDate(2020, 8, 1)},
                    {QStringLiteral("ID"), id}});
            // Just the first three pupils get a photo. The record cards in gallery thus print
            // pupils with a picture and pupils without one in the same run.
            if (i < 3)
                c.exec(QStringLiteral("UPDATE Schueler SET Bild=:B WHERE ID=:ID"),
                       {{QStringLiteral("B"), jpegPhoto()}, {QStringLiteral("ID"), id}});
            // The first two pupils get three documents, the others one. Document 0 is the
            // Elterngespräch, which the query for FR3_Aktennotiz selects; the later ones are phone
            // calls. The entry date moves with both counters: pupil 1, document 2 falls 2 * 9 + 1
            // = 19 days after 1 October 2024, on 20 October.
            for (int d = 0; d < (i < 2 ? 3 : 1); ++d)
                c.exec(QStringLiteral("INSERT INTO Dokumente (PID, Kategorie, Typ, Bezeichnung, Daten, Bemerkung, DatumE, "
                                      "DatumV, M, Status) VALUES (:P, 'Notiz', 'NOTIZ', :T, :D, '', :E, :V, 0, 0)"),
                       {{QStringLiteral("P"), id},
                        {QStringLiteral("T"), d == 0 ? QStringLiteral("Elterngespräch") : QStringLiteral("Telefonat mit der Mutter")},
                        {QStringLiteral("D"), QStringLiteral("Gespräch über das Arbeitsverhalten im Unterricht. Die Eltern "
                                                             "unterstützen die vereinbarten Maßnahmen.")
                                                  .toUtf8()},
                        {QStringLiteral("E"), QDate(2024, 10, 1).addDays(d * 9 + i)},
                        {QStringLiteral("V"), QDate(2025, 2, 1)}});
        }
        tx.commit();
    }

    // Returns the first column of the result and ignores any others. The rows are read to the end
    // before returning, so the caller can write to the same table while walking the list.
    QList<QVariant> column(const QString &sql, const db::Params &p = {})
    {
        QList<QVariant> out;
        db::Rows q = s.db().query(sql, p);
        while (q.next())
            out << q.value(0);
        return out;
    }

    // Each stored report card becomes a card of the sample template with grades and texts.
    void fillReportCards()
    {
        const QString path = sampleReportCardTemplate();
        if (path.isEmpty())
            qFatal("sample report-card template missing");
        // The template is read from disk once and kept as bytes. The loop below loads a new
        // document from them for each card instead of opening the file again.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray templ = f.readAll();
        db::Connection &c = s.db();
        // Sorted by the card's ID so that the counter n, and with it the grades, falls on the same
        // card in each run. The pupil's name and birth date come from Schueler, while school year,
        // half-year and class come from the card itself.
        db::Rows q = c.query(QStringLiteral("SELECT z.ID, z.Schuljahr, z.Halbjahr, z.Klasse, s.Name, s.Vorname, s.Geburtsdatum "
                                             "FROM Zeugnisse z JOIN Schueler s ON (z.SchuelerID=s.ID) ORDER BY z.ID"));
        // Finished cards wait here until the query has been read to its end. Updating Zeugnisse
        // inside the loop would change the very table the open query is reading.
        QList<QPair<int, QByteArray>> cards;
        int n = 0;
        while (q.next()) {
            // A new document per card. Filling one document again and again would carry over any
            // field that a later card does not set.
            wp::Document doc;
            wp::load(doc, templ);
            // The other subjects use the same table with an offset: SU one further, FS1 two, MA
            // three. For n = 10 that gives DE "1-", SU "5-", FS1 "1" and MA "2+", because the
            // index wraps from 11 to 0.
            const QString grade = QLatin1String(kGrades[n % 12]);
            // The keys have the form field@group and must match the fields of the sample template.
            // Absences follow n % 4, running from 0 to 3 days, and just the cards with 3 days have
            // one unexcused day; so the absence lists meet zeros as well as numbers.
            const QMap<QString, QString> values{
                {QStringLiteral("Name@schueler"), q.value(4).toString()},
                {QStringLiteral("Vorname@schueler"), q.value(5).toString()},
                {QStringLiteral("Geburtsdatum@schueler"), q.value(6).toDate().toString(QStringLiteral("dd.MM.yyyy"))},
                {QStringLiteral("Klasse@zeugnis"), q.value(3).toString()},
                {QStringLiteral("Schuljahr@zeugnis"), q.value(1).toString()},
                {QStringLiteral("Note_DE@zeugnis"), grade},
                {QStringLiteral("Note_MA@zeugnis"), QLatin1String(kGrades[(n + 3) % 12])},
                {QStringLiteral("Note_SU@zeugnis"), QLatin1String(kGrades[(n + 1) % 12])},
                {QStringLiteral("Note_FS1@zeugnis"), QLatin1String(kGrades[(n + 2) % 12])},
                {QStringLiteral("Note_RE@zeugnis"), QStringLiteral("2")},
                {QStringLiteral("Note_MU@zeugnis"), QStringLiteral("1")},
                {QStringLiteral("Note_KU@zeugnis"), QStringLiteral("2")},
                {QStringLiteral("Note_SP@zeugnis"), QStringLiteral("1")},
                {QStringLiteral("Note_TG@zeugnis"), QStringLiteral("3")},
                {QStringLiteral("Note_WE@zeugnis"), QStringLiteral("2")},
                {QStringLiteral("FTG@zeugnis"), QString::number(n % 4)},
                {QStringLiteral("FTGUE@zeugnis"), n % 4 == 3 ? QStringLiteral("1") : QStringLiteral("0")},
                {QStringLiteral("Text_Bemerkungen@zeugnis"),
                 QStringLiteral("Bemerkung zum Halbjahr %1: arbeitet zuverlässig mit.").arg(q.value(2).toInt())},
            };
            for (auto it = values.begin(); it != values.end(); ++it)
                wp::setFieldText(doc, it.key(), it.value());
            cards.append({q.value(0).toInt(), wp::save(doc)});
            ++n;
        }
        // Writing starts after the reading loop, and the updates share one transaction. The
        // Formular column gets the name of the template that the document was really made from.
        db::Transaction tx(c);
        for (const auto &card : cards)
            c.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten=:D, Formular='Zeugnis GS Halbjahr.kvz', "
                                  "Ausstellungsdatum=:A WHERE ID=:ID"),
                   {{QStringLiteral("D"), card.second}, {QStringLiteral("A"), QDate(2025, 1, 31)}, {QStringLiteral("ID"), card.first}});
        tx.commit();
    }
};

// The rows of a birthday query in the order of the calendar: month, then day.
std::unique_ptr<report::MemoryDataSource> byBirthday(report::DataSource &rows)
{
    // Sorts in memory because month and day need different functions on different database
    // engines. The rows are copied out, sorted and put into a new source with the same name and
    // columns, which the caller owns.
    QList<QVariantList> all;
    const QStringList columns = rows.columns();
    // seek(i) serves as the end test: it moves to row i and returns false when there is none. No
    // row count is needed, and an empty source gives an empty result.
    for (int i = 0; rows.seek(i); ++i) {
        QVariantList v;
        for (const QString &col : columns)
            v << rows.value(col);
        all << v;
    }
    int g = 0;
    // Stops at the last column at the latest, so g remains a valid index even if there is no
    // Geburtsdatum column. The sort would then go by that last column, so callers must supply the
    // birth date.
    while (g < columns.size() - 1 && columns.at(g).compare(QLatin1String("Geburtsdatum"), Qt::CaseInsensitive) != 0)
        ++g;
    auto date = [g](const QVariantList &v) { return v.at(g).toDate(); };
    // A stable sort keeps the order of the query for pupils born on the same day of the year.
    std::stable_sort(all.begin(), all.end(), [&](const QVariantList &a, const QVariantList &b) {
        // The pair compares the month first and the day second, and the year plays no part. 3
        // February 2016 gives (2, 3) and comes before 1 December 2014 with (12, 1). A row without
        // a valid date gives (0, 0) and would go to the front; the query in gallery leaves such
        // rows out.
        return std::pair(date(a).month(), date(a).day()) < std::pair(date(b).month(), date(b).day());
    });
    auto out = std::make_unique<report::MemoryDataSource>(rows.name(), columns);
    for (const QVariantList &v : all)
        out->addRow(v);
    return out;
}

// Answers a value map for the report of the grade overview's presentation page.
report::Report::Resolver mapResolver(const QHash<QString, QString> &values)
{
    // The lambda keeps its own copy of the map, so it may outlive the caller's. Changes made to
    // the map after this call do not reach the report, which is why presentationForm fills it
    // completely first.
    return [values](const QString &expression, QVariant &value) {
        const auto it = values.constFind(expression);
        // Returning false tells the report that this expression has no answer here. An entry with
        // an empty string is different: it is answered, and prints as nothing.
        if (it == values.constEnd())
            return false;
        value = *it;
        return true;
    };
}

// A list of the preview over rows, prepared as the list functions do.
struct Preview {
    // The window owns the report, and r() returns a reference into it, so the Preview has to live
    // as long as the pages are examined. The tests declare the rows before the Preview;
    // destruction in reverse order then removes the window before the data it was given.
    TfrmPreviewFR w;
    bool run(const QString &resource, report::DataSource *rows)
    {
        // The answer must be in place before execute() runs, since a dialog opened in there would
        // otherwise find none. The value 1 is QDialog::Accepted.
        presenter().answerDialog([](QDialog *) { return 1; });
        w.execute(QStringLiteral("Formular "), QString(), rows, resource);
        // Success is judged by the result: at least one prepared page. Messages shown on the way
        // do not make this false, so tests that care also check presenter().messageCount().
        return w.Report().prepared().pageCount() > 0;
    }
    const report::PreparedReport &r() const { return w.Report().prepared(); }
};

// Prepares a built-in template over rows the way the preview does, with the
// grade colours switched on or off.
bool prepareSteps(TfrmPreviewFR &w, const QString &resource, report::DataSource *rows, bool farbe = true)
{
    // The rows are assigned before the master band is bound to them. Preview::run goes through
    // execute() instead; this helper takes the steps singly to reach the point between loading and
    // preparing.
    w.FTable = rows;
    if (!w.LoadTemplate(QString(), resource))
        return false;
    w.BindMasterBand(true);
    // The variable is set after the template is loaded and before the pages are prepared. Prepared
    // objects carry their colour with them, so a later change would not alter pages that are
    // already made.
    w.Report().setVariable(QStringLiteral("NotenstufenFarbe"), farbe);
    return w.PreparePages(false);
}

// A report card of the given fields, as a stored document.
QByteArray reportCard(const QList<QPair<QString, QString>> &fields)
{
    // Builds a small document from scratch, without the sample template. Each pair holds the field
    // name and its text, and the blank after each field keeps neighbours apart.
    wp::Document doc;
    QTextCursor c(doc.body());
    for (const auto &f : fields) {
        wp::insertField(c, f.first, f.second);
        c.insertText(QStringLiteral(" "));
    }
    return wp::save(doc);
}

// Inserts by selecting from Schueler, so Name and Vorname are copied from the pupil and a pid that
// does not exist adds no card. Stufe and Schulform are fixed at 4 and GS whatever class is given,
// also for the 3a cards in pupilSheets. An empty doc makes a card without entries.
int addCard(PupilsDB &s, int pid, const QString &schuljahr, int halbjahr, const QString &klasse, const QByteArray &doc)
{
    return int(s.db().insert(
        QStringLiteral("INSERT INTO Zeugnisse (SchuelerID, Schuljahr, Halbjahr, Klasse, Stufe, Schulform, Name, Vorname, "
                       "Formulartyp, Zeugnisdaten) SELECT ID, :SJ, :HJ, :K, 4, 'GS', Name, Vorname, 'KVZ', :D "
                       "FROM Schueler WHERE ID = :P"),
        {{QStringLiteral("SJ"), schuljahr},
         {QStringLiteral("HJ"), halbjahr},
         {QStringLiteral("K"), klasse},
         {QStringLiteral("D"), doc},
         {QStringLiteral("P"), pid}}));
}

} // namespace

// The tests reach prepared pages in three ways: Preview runs the window's execute(), prepareSteps
// takes the same window step by step, and presentationForm uses a bare Report without a window.
// The checks then read names, positions and colours from the prepared objects, or words from the
// exported PDF.
class TestListGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. Answers and
    // messages left by one run therefore cannot influence the next.
    void init() { presenter().clear(); }
    // Runs after each test function or data row, even when the test has failed. A problem noted by
    // the presenter fails a test whose own checks have passed.
    void cleanup() { QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n'))); }

    // Every template is built in, found without regard to case, reads, has its
    // master band and page, and names only values the pupil and school records answer.
    void everyTemplateIsBuiltIn()
    {
        ProgramGlobals globals;
        // The set of names a template may use in a [Schueler.x] expression. Two names that are not
        // among the record's fields are added because other sources answer them.
        QStringList schuelerNames = TZLSchueler::FieldNames();
        schuelerNames << QStringLiteral("Alter")         // the presentation page's own handler
                      << QStringLiteral("Bemerkungen"); // the pupil row's own column
        const QStringList schuleNames = TZLSchule::FieldNames();
        for (const Entry &e : kTemplates) {
            const QString name = QLatin1String(e.name);
            // The lookup must ignore case and accept the name with its extension. For the first
            // entry, "fr3_schuelerliste" and "FR3_SCHUELERLISTE.FR3" have to return the same
            // bytes.
            const QByteArray data = ListTemplateResource(name.toLower());
            QVERIFY2(!data.isEmpty(), e.name);
            QCOMPARE(ListTemplateResource(name.toUpper() + QStringLiteral(".FR3")), data);
            report::Template t;
            QVERIFY2(t.loadData(data, name), qPrintable(t.errorString()));
            // Exactly one page is required, and the checks that follow look at that page alone. A
            // template with a second page would need them repeated for it.
            QCOMPARE(t.pages.size(), 1);
            const report::Page &p = t.pages.first();
            QCOMPARE(p.landscape, e.landscape);
            QCOMPARE(p.columns, e.columns);
            const report::Band *master = nullptr;
            for (const report::Band &b : p.bands)
                if (b.kind == report::BandKind::MasterData)
                    master = &b;
            // A template without a master band leaves an empty string here, which equals the empty
            // master of the presentation form. The names are compared with regard to case, so the
            // table must spell the band as the template does.
            QCOMPARE(master ? master->name : QString(), QLatin1String(e.master));
            for (const QString &n : namesOfGroup(t, QStringLiteral("Schueler")))
                QVERIFY2(schuelerNames.contains(n, Qt::CaseInsensitive), qPrintable(name + QStringLiteral(": Schueler.") + n));
            for (const QString &n : namesOfGroup(t, QStringLiteral("Schule")))
                QVERIFY2(schuleNames.contains(n, Qt::CaseInsensitive), qPrintable(name + QStringLiteral(": Schule.") + n));
            // Lists with bands carry the page header and footer of every list.
            if (*e.master && name != QLatin1String("FR3_Karteikarte")) {
                // Both bands must be found by kind as well as by name. The header's name must
                // match exactly, the footer's in any case. FR3_Karteikarte is exempt because it is
                // a card and not a list.
                bool header = false, footer = false;
                for (const report::Band &b : p.bands) {
                    header |= b.kind == report::BandKind::PageHeader && b.name == QLatin1String("Seitenkopfzeile");
                    footer |= b.kind == report::BandKind::PageFooter &&
                              b.name.compare(QLatin1String("SeitenFusszeile"), Qt::CaseInsensitive) == 0;
                }
                QVERIFY2(header && footer, e.name);
            }
        }
        // A template the program does not carry is said as such.
        QVERIFY(ListTemplateResource(QStringLiteral("FR3_GibtEsNicht")).isEmpty());
    }

    // Every template prepared on the sample school through the preview, as a
    // list function hands it its rows; PNG and PDF for a look.
    void gallery_data() { addEngineRows(); }
    void gallery()
    {
        // Each data row from addEngineRows starts with a new school, and the sample built on it
        // fills the database and the globals. Both have to stand before the first query.
        KV_PUPILS_DB(school);
        SampleSchool sample(school);
        db::Connection &c = school.db();
        // Without the suffix, the run on the server would overwrite the pictures and PDFs of the
        // run on the other engine.
        const QString suffix = serverRow() ? QStringLiteral("_server") : QString();
        // The list templates read these values from the global selection, so they are set before
        // any list runs. They have to fit the queries and texts below: class 3a is in the WHERE
        // clauses, Jahr gives "Geburtstagskalender 2025", and Note_DE leads to the heading "Note
        // DE".
        PrintSelection.Schuljahr = QStringLiteral("2024/2025");
        PrintSelection.Halbjahr = 1;
        PrintSelection.Klasse = QStringLiteral("3a");
        PrintSelection.Jahr = 2025;
        PrintSelection.Datenfeld = QStringLiteral("Note_DE");

        // One list to print: the template, the rows it gets and the title it shows. The SQL must
        // supply the column names the template uses, hence the many aliases below.
        struct Case {
            const char *templ;
            QString sql;
            QString titel;
            QStringList expected; // texts the PDF must hold
        };
        // A fragment without SELECT, because the two lists that use it add their own grouping
        // columns after it. The aliases such as FTGE are the column names the absence templates
        // expect; absenceSums uses the same ones.
        const QString fehlzeitenSumme =
            QStringLiteral("SUM(f.FTG_E) AS FTGE, SUM(f.FTG_UE) AS FTGUE, SUM(f.FST_E) AS FSTE, SUM(f.FST_UE) AS FSTUE, "
                           "SUM(f.VSP_E) AS VSPE, SUM(f.VSP_UE) AS VSPUE");
        // One row per absence instead of a sum. The text ends with a blank so that a WHERE or an
        // ORDER BY can follow directly; the two fragments below do the same.
        const QString fehlzeitenEinzeln =
            QStringLiteral("SELECT f.Datum AS Datum, f.Grund_K AS Grund, f.FTG_E AS FTGE, f.FTG_UE AS FTGUE, f.FST_E AS FSTE, "
                           "f.FST_UE AS FSTUE, f.VSP_E AS VSPE, f.VSP_UE AS VSPUE, f.SchuelerID, s.Klasse, s.Name, s.Vorname, "
                           "s.Geschlecht, s.Stufe, s.Schulform FROM Fehlzeiten f JOIN Schueler s ON (f.SchuelerID=s.ID) ");
        const QString zeugnisse = QStringLiteral("SELECT * FROM Zeugnisse WHERE Klasse='3a' ");
        const QString notensammlung =
            QStringLiteral("SELECT n.*, n.SchuelerID AS SID, s.SNR, s.Schulform, s.Stufe, s.Klasse, s.Name, s.Vorname, "
                           "s.Geburtsdatum, s.Geschlecht FROM Notensammlung n JOIN Schueler s ON (n.SchuelerID=s.ID) ");
        // Covers 32 of the 36 templates. The three import previews are run by importPreviews and
        // the presentation form by presentationForm, because their values do not come from a query
        // like these. A new template needs a row in kTemplates and a case here. The ORDER BY
        // belongs to the test: a list that groups by class needs its rows sorted by class.
        const QList<Case> cases = {
            {"FR3_Schuelerliste", QStringLiteral("SELECT * FROM Schueler ORDER BY Klasse, Name, Vorname"), QString(),
             {QStringLiteral("Schülerliste"), QStringLiteral("Grundschule am Lindenhof")}},
            {"FR3_Schuelerliste_NV", QStringLiteral("SELECT * FROM Schueler WHERE Klasse='2a' ORDER BY Klasse, Name, Vorname"),
             QString(), {QStringLiteral("Nicht versetzt")}},
            {"FR3_Karteikarte", QStringLiteral("SELECT * FROM Schueler ORDER BY ID"), QStringLiteral("Karteikarte"),
             {QStringLiteral("Erziehungsberechtigte"), QStringLiteral("Schüler-Nr.")}},
            {"FR3_Gruppenliste",
             QStringLiteral("SELECT p.GID, b.Bezeichnung AS Gruppenbezeichnung, s.ID AS PID, s.SNR AS PSNR, s.Name AS PName, "
                            "s.Vorname AS PVorname, s.Klasse AS PKlasse FROM PGruppen_MB p JOIN Schueler s ON (p.PID=s.ID) "
                            "JOIN PGruppen b ON (p.GID=b.ID) ORDER BY Gruppenbezeichnung, PName"),
             QStringLiteral("Gruppen"), {QStringLiteral("Chor"), QStringLiteral("Klasse")}},
            {"FR3_Faecherliste", QStringLiteral("SELECT * FROM Faecher ORDER BY Gruppe, Pos"),
             QStringLiteral("Fächer / Datenfelder"), {QStringLiteral("Mathematik")}},
            {"FR3_Teilnehmerliste_Gruppen", QStringLiteral("SELECT * FROM Schueler WHERE AG LIKE '%Chor%' ORDER BY Geschlecht, Name"),
             QStringLiteral("Teilnehmer Chor  (CH)"), {QStringLiteral("Schüler-Nr."), QStringLiteral("(Klasse 1a)")}},
            {"FR3_Teilnehmerliste_Gruppen_Anschrift",
             QStringLiteral("SELECT * FROM Schueler WHERE AG LIKE '%Chor%' ORDER BY Geschlecht, Name"),
             QStringLiteral("Teilnehmer Chor  (CH)"), {QStringLiteral("Anschrift / Telefon")}},
            {"FR3_Belegung_Wahlfaecher", QStringLiteral("SELECT * FROM Schueler ORDER BY Klasse, Geschlecht, Name, Vorname"),
             QStringLiteral("Wahlfächer (WPF, WF, AG)"), {QStringLiteral("Klasse 1a"), QStringLiteral("Französisch")}},
            {"FR3_Belegung_REundSprachen", QStringLiteral("SELECT * FROM Schueler ORDER BY Klasse, Geschlecht, Name, Vorname"),
             QStringLiteral("Religion und Sprachen"), {QStringLiteral("Fremdsprachen (FS)")}},
            // Month and day order comes from the list function's own query; here the rows are sorted below.
            {"FR3_Geburtstagskalender",
             QStringLiteral("SELECT Name, Vorname, Geburtsdatum, Klasse, 2025 - %1 AS GebInKalenderjahr FROM Schueler "
                            "WHERE Geburtsdatum IS NOT NULL")
                 .arg(c.dialect().yearOf(QStringLiteral("Geburtsdatum"))),
             QString(), {QStringLiteral("Geburtstagskalender 2025"), QStringLiteral("Januar")}},
            {"FR3_Liste_Schulabschluesse", QStringLiteral("SELECT * FROM Schueler WHERE Stufe=4 ORDER BY Name"), QString(),
             {QStringLiteral("Schulabschlüsse"), QStringLiteral("HSA")}},
            {"FR3_Aktennotiz",
             QStringLiteral("SELECT d.*, s.Name, s.Vorname, s.Klasse, s.Stufe, s.Schulform, s.ID AS SID FROM Dokumente d "
                            "JOIN Schueler s ON (d.PID=s.ID) WHERE d.Bezeichnung='Elterngespräch' ORDER BY d.ID"),
             QString(), {QStringLiteral("Notiz-Nr."), QStringLiteral("Arbeitsverhalten")}},
            {"FR3_Liste_Akteneintraege",
             QStringLiteral("SELECT d.*, s.Name, s.Vorname, s.Klasse, s.Stufe, s.Schulform, s.ID AS SID FROM Dokumente d "
                            "JOIN Schueler s ON (d.PID=s.ID) ORDER BY d.DatumE DESC"),
             QStringLiteral("alle Schüler"), {QStringLiteral("Einträge Dokumentensammlung")}},
            {"FR3_Liste_AkteneintraegeText",
             QStringLiteral("SELECT d.*, s.Name, s.Vorname, s.Klasse, s.Stufe, s.Schulform, s.ID AS SID FROM Dokumente d "
                            "JOIN Schueler s ON (d.PID=s.ID) ORDER BY d.DatumE DESC"),
             QStringLiteral("alle Schüler"), {QStringLiteral("Telefonat mit der Mutter")}},
            {"FR3_Liste_AkteneintraegeSchueler",
             QStringLiteral("SELECT d.*, s.Name, s.Vorname, s.Klasse, s.Stufe, s.Schulform, s.ID AS SID FROM Dokumente d "
                            "JOIN Schueler s ON (d.PID=s.ID) WHERE d.PID=(SELECT MIN(ID) FROM Schueler) ORDER BY d.DatumE DESC"),
             QString(), {QStringLiteral("Dokumentensammlung Emma Müller 1a")}},
            {"FR3_Fehlzeiten_Schule",
             QStringLiteral("SELECT ") + fehlzeitenSumme +
                 QStringLiteral(", s.Schulform, s.Stufe, s.Klasse FROM Fehlzeiten f JOIN Schueler s ON (f.SchuelerID=s.ID) "
                                "GROUP BY s.Schulform, s.Stufe, s.Klasse ORDER BY s.Schulform, s.Stufe, s.Klasse"),
             QStringLiteral("Zeitraum:  1.8.2024 - 31.7.2025"), {QStringLiteral("Schulversäumnisse"), QStringLiteral("Klasse 4a")}},
            {"FR3_Fehlzeiten_Klasse",
             QStringLiteral("SELECT ") + fehlzeitenSumme +
                 QStringLiteral(", f.SchuelerID, s.Klasse, s.Name, s.Vorname FROM Fehlzeiten f JOIN Schueler s ON "
                                "(f.SchuelerID=s.ID) GROUP BY f.SchuelerID, s.Klasse, s.Name, s.Vorname ORDER BY s.Klasse, s.Name, s.Vorname"),
             QStringLiteral("Zeitraum:  1.8.2024 - 31.7.2025"), {QStringLiteral("Klasse 1a"), QStringLiteral("Summe")}},
            {"FR3_Fehlzeiten_Schueler", fehlzeitenEinzeln + QStringLiteral("WHERE s.Klasse='2a' ORDER BY s.Klasse, f.SchuelerID, f.Datum"),
             QStringLiteral("Zeitraum:  1.8.2024 - 31.7.2025"), {QStringLiteral("Fehlstunden (E/UE)"), QStringLiteral("K")}},
            {"FR3_Fehlzeiten_Datum", fehlzeitenEinzeln + QStringLiteral("ORDER BY s.Klasse, f.Datum, f.SchuelerID"),
             QStringLiteral("Zeitraum:  1.8.2024 - 31.7.2025"), {QStringLiteral("Schulversäumnisse"), QStringLiteral("Datum")}},
            {"FR3_Erfassungsbogen_Fehlzeiten_Monat", QStringLiteral("SELECT * FROM Schueler WHERE Klasse='3a' ORDER BY Name"),
             QString(), {QStringLiteral("entschuldigt = E"), QStringLiteral("Klasse 3a"), QStringLiteral("Grundschule am Lindenhof")}},
            {"FR3_Erfassungsbogen_Fehlzeiten_Schuljahr", QStringLiteral("SELECT * FROM Schueler WHERE Klasse='3a' ORDER BY Name"),
             QString(), {QStringLiteral("Schulversäumnisse"), QStringLiteral("Seite 1 von 1")}},
            {"FR3_Zeugniseintraege_Fehlzeiten",
             zeugnisse + QStringLiteral("ORDER BY Name, Vorname, Schuljahr DESC, Halbjahr DESC"), QString(),
             {QStringLiteral("Zeugniseinträge"), QStringLiteral("2024/2025 - 1")}},
            {"FR3_Zeugnisliste",
             QStringLiteral("SELECT ID AS ZID, SchuelerID, SchuelerID AS SID, Schuljahr, Halbjahr, Schulform, Stufe, Klasse, "
                            "Ausstellungsdatum, Name, Vorname, Geburtsdatum FROM Zeugnisse ORDER BY Schuljahr DESC, Halbjahr DESC, Klasse, Name"),
             QString(), {QStringLiteral("Zeugnisliste"), QStringLiteral("[Musterschule]")}},
            {"FR3_GesamtlisteSchuelerZeugnisse",
             QStringLiteral("SELECT s.ID AS SID, s.Name, s.Vorname, s.Geburtsdatum, s.Klasse AS SKlasse, s.Stufe AS Stufe, "
                            "s.Schulform AS SSchulform, z.ID AS ZID, z.SchuelerID, z.Schuljahr, z.Halbjahr, z.Ausstellungsdatum, "
                            "z.Schulform, z.Klasse FROM Schueler s JOIN Zeugnisse z ON (s.ID=z.SchuelerID) "
                            "ORDER BY s.Name, s.Vorname, z.Schuljahr, z.Halbjahr"),
             QString(), {QStringLiteral("Zeugnis 2023/2024  2. HJ")}},
            {"FR3_ZensurenlisteEinzelfachNoten", zeugnisse + QStringLiteral("AND Schuljahr='2024/2025' ORDER BY Name"), QString(),
             {QStringLiteral("Note DE"), QStringLiteral("Zeugniseinträge Klasse 3a")}},
            {"FR3_ZensurenlisteEinzelfachText", zeugnisse + QStringLiteral("AND Schuljahr='2024/2025' ORDER BY Name"), QString(),
             {QStringLiteral("Name")}},
            {"FR3_NotensammlungGesamtliste", notensammlung + QStringLiteral("ORDER BY n.SJ, n.HJ, s.Name, s.Vorname"),
             QStringLiteral("Notensammlung"), {QStringLiteral("2023/2024 2. Halbjahr")}},
            {"FR3_NotensammlungSchueler",
             notensammlung + QStringLiteral("WHERE s.Klasse='3a' ORDER BY s.Name, s.Vorname, n.Block, n.FachKZ"),
             QStringLiteral("Notensammlung 3a"), {QStringLiteral("Notensammlung 3a")}},
            {"FR3_NotensammlungEinzelfachNoten", notensammlung + QStringLiteral("WHERE n.FachKZ='DE' ORDER BY s.Name, s.Vorname"),
             QStringLiteral("Deutsch"), {QStringLiteral("Deutsch")}},
            {"FR3_NotensammlungEinzelfachText", notensammlung + QStringLiteral("WHERE n.FachKZ='MA' ORDER BY s.Name, s.Vorname"),
             QStringLiteral("Mathematik"), {QStringLiteral("Mathematik")}},
            {"FR3_SchuelerbogenGS34_Gutachtenkonferenz",
             zeugnisse + QStringLiteral("ORDER BY Name, Vorname, SchuelerID, Schuljahr DESC, Halbjahr DESC"), QString(),
             {QStringLiteral("für Trend- / Gutachtenkonferenz"), QStringLiteral("Elternwunsch:")}},
            {"FR3_SchuelerbogenGS34_Schullaufbahnempfehlung",
             zeugnisse + QStringLiteral("ORDER BY Name, Vorname, SchuelerID, Schuljahr DESC, Halbjahr DESC"), QString(),
             {QStringLiteral("Kriterien für die Schullaufbahnempfehlung"), QStringLiteral("Teamfähigkeit")}},
        };
        for (const Case &k : cases) {
            // Set for each case, also when it is empty, so that a title from the case before does
            // not appear on this list.
            PrintSelection.Titel = k.titel;
            db::Rows q = c.query(k.sql);
            // The source gets a pointer to q and reads through it, so q must stay open until the
            // list is prepared. The declarations run query, source, sorted copy, Preview, and are
            // destroyed the other way round.
            report::SqlDataSource rows(QStringLiteral("QYPrint"), &q);
            std::unique_ptr<report::MemoryDataSource> sorted;
            if (QLatin1String(k.templ) == QLatin1String("FR3_Geburtstagskalender"))
                sorted = byBirthday(rows);
            Preview p;
            QVERIFY2(p.run(QLatin1String(k.templ), sorted ? static_cast<report::DataSource *>(sorted.get()) : &rows), k.templ);
            // A list must come out without a single message. If there is one, the failure text
            // joins the template name, the presenter's instructions and the report's error,
            // because the count alone would not say what happened.
            QVERIFY2(presenter().messageCount() == 0, qPrintable(QLatin1String(k.templ) + QLatin1Char(' ') +
                                                                 presenter().instructions().join(u' ') +
                                                                 QLatin1Char(' ') + p.w.Report().errorString()));
            const QString text = writeGallery(p.r(), QLatin1String(k.templ), suffix);
            // The expected text is simplified like the PDF text. "Zeugnis 2023/2024  2. HJ" with
            // its two blanks would otherwise never be found.
            for (const QString &e : k.expected)
                QVERIFY2(text.contains(e.simplified()), qPrintable(QLatin1String(k.templ) + QStringLiteral(": ") + e));
            // No expression is left in brackets (the report-card lists' title is the database in brackets).
            QVERIFY2(!QString(text).remove(QStringLiteral("[Musterschule]")).contains(QLatin1Char('[')), k.templ);
        }
    }


    // Absence sums per group: decimals kept, zero printed empty, each class from 0 on a page of its own.
    void absenceSums()
    {
        ProgramGlobals globals;
        report::MemoryDataSource rows(QStringLiteral("QYPrint"),
                                      {QStringLiteral("Klasse"), QStringLiteral("Name"), QStringLiteral("Vorname"),
                                       QStringLiteral("FTGE"), QStringLiteral("FTGUE"), QStringLiteral("FSTE"),
                                       QStringLiteral("FSTUE"), QStringLiteral("VSPE"), QStringLiteral("VSPUE")});
        // Sorted by class, as the sums belong to the class group. Whole numbers and a fraction are
        // mixed so that both ways of printing appear: 2 stays "2" and 0.5 becomes "0,5".
        rows.addRow({QStringLiteral("5a"), QStringLiteral("Albers"), QStringLiteral("Anna"), 2, 0, 0, 0, 0, 0});
        rows.addRow({QStringLiteral("5a"), QStringLiteral("Brandt"), QStringLiteral("Ben"), 0.5, 0, 3, 0, 0, 0});
        rows.addRow({QStringLiteral("5b"), QStringLiteral("Cordes"), QStringLiteral("Cem"), 1, 1, 0, 2, 0, 0});
        TfrmPreviewFR w;
        // The name is given in lower case, so loading through the window has to ignore case as
        // well.
        QVERIFY(prepareSteps(w, QStringLiteral("fr3_fehlzeiten_klasse"), &rows));
        const report::PreparedReport &r = w.Report().prepared();
        QCOMPARE(r.pageCount(), 2);
        QVERIFY(withText(r.pages.at(1), QStringLiteral("Klasse 5b")));
        // The cell adds excused and unexcused days of a row: 2 + 0 = 2 for Anna, 0.5 + 0 = 0,5 for
        // Ben and 1 + 1 = 2 for Cem.
        QCOMPARE(objectTexts(r, QStringLiteral("MemoFTG")), (QStringList{QStringLiteral("2"), QStringLiteral("0,5"), QStringLiteral("2")}));
        QCOMPARE(objectTexts(r, QStringLiteral("MemoFTGUE")), (QStringList{QString(), QString(), QStringLiteral("1")}));
        auto sums = [&](const char *name) { return objectTexts(r, QLatin1String(name)); };
        // One sum per class: 2 + 0.5 = 2,5 for 5a and 1 + 1 = 2 for 5b. A sum not reset between
        // the groups would show 4,5 on the second page.
        QCOMPARE(sums("MemoSUMFTG"), (QStringList{QStringLiteral("2,5"), QStringLiteral("2")}));
        QCOMPARE(sums("MemoSUMFTGE"), (QStringList{QStringLiteral("2,5"), QStringLiteral("1")}));
        QCOMPARE(sums("MemoSUMFTGUE"), (QStringList{QString(), QStringLiteral("1")}));
        QCOMPARE(sums("MemoSUMFST"), (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
        // Class 5b missed two lessons, both unexcused. Its total is 2, while the excused part is
        // zero and prints empty.
        QCOMPARE(sums("MemoSUMFSTE"), (QStringList{QStringLiteral("3"), QString()}));
        QCOMPARE(sums("MemoSUMVSP"), (QStringList{QString(), QString()}));
        // The sums stand on the page of their class.
        QCOMPARE(objects(r, QStringLiteral("MemoSUMFTG"), 1).size(), 1);
        writeGallery(r, QStringLiteral("edge_Fehlzeiten_Klasse"), QString());
    }

    // Grade colours while NotenstufenFarbe is set: 4- orange, 5 and 6 red, the rest black.
    void gradeColours_data()
    {
        QTest::addColumn<bool>("farbe");
        QTest::newRow("colours on") << true;
        QTest::newRow("colours off") << false;
    }
    void gradeColours()
    {
        QFETCH(bool, farbe);
        ProgramGlobals globals;
        PrintSelection.Datenfeld = QStringLiteral("DE");
        report::MemoryDataSource rows(QStringLiteral("QYPrint"), {QStringLiteral("Name"), QStringLiteral("Vorname"),
                                                                 QStringLiteral("Note"), QStringLiteral("Kurs")});
        // The grades and the Kurs values below form six pairs that repeat over the rows. The last
        // two are the borderline cases: "5-" and a 5 with Kurs E stay black although both begin
        // with a 5, unlike the background on the presentation page, which goes by the digit.
        const QStringList grades{QStringLiteral("4-"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("4"),
                                 QStringLiteral("5-"), QStringLiteral("5")};
        const QStringList kurse{QString(), QString(), QString(), QString(), QString(), QStringLiteral("E")};
        // Seventy rows are enough to fill the left half and go on into the right one. The numbers
        // are padded to two digits, from Name00 to Name69.
        for (int i = 0; i < 70; ++i)
            rows.addRow({QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Vorname"),
                         grades.at(i % 6), kurse.at(i % 6)});
        TfrmPreviewFR w;
        QVERIFY(prepareSteps(w, QStringLiteral("FR3_NotensammlungEinzelfachNoten"), &rows, farbe));
        const report::PreparedReport &r = w.Report().prepared();
        const QList<const report::PreparedObject *> cells = objects(r, QStringLiteral("MemoNote"));
        QCOMPARE(cells.size(), 70);
        const QColor orange(255, 128, 0);
        // In the order of the six pairs above. With the colours off, the same cells must all be
        // black, which shows that the variable decides and not the grade alone.
        const QList<QColor> expected = farbe ? QList<QColor>{orange, Qt::red, Qt::red, Qt::black, Qt::black, Qt::black}
                                             : QList<QColor>(6, Qt::black);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(cells.at(i)->color, expected.at(i));
        // Grade and Kurs are printed in one cell, and the blanks around them may vary.
        QCOMPARE(cells.at(5)->text.trimmed(), QStringLiteral("5 E"));
        // Landscape, two columns: the left half fills first, each half headed by the field.
        QCOMPARE(r.pages.first().size, QSizeF(297, 210));
        // Collects the x positions in the order the cells were prepared. If they never decrease,
        // the left half was finished before the right one began. The page is 297 wide, so 148 is
        // about its middle and the first and last cell must lie on different sides.
        QList<double> xs;
        for (const report::PreparedObject *o : objects(r, QStringLiteral("MemoNote"), 0))
            xs << o->rect.x();
        QVERIFY(xs.size() > 35);
        QVERIFY(std::is_sorted(xs.begin(), xs.end()));
        QVERIFY(xs.first() < 148 && xs.last() > 148);
        int headed = 0;
        // Adds 1 for each object whose whole text is the field name set in PrintSelection above.
        // Two columns must give two headings.
        for (const report::PreparedObject &o : r.pages.first().objects)
            headed += o.text == QLatin1String("DE");
        QCOMPARE(headed, 2);
        // Written for one of the two data rows, since both would use the same file name.
        if (farbe)
            writeGallery(r, QStringLiteral("edge_NotensammlungEinzelfachNoten"), QString());
    }

    // One card per pupil; a photo where the row holds one, an empty frame otherwise.
    void recordCard()
    {
        ProgramGlobals globals;
        report::MemoryDataSource rows(QStringLiteral("QYPrint"), {QStringLiteral("ID"), QStringLiteral("Name"),
                                                                 QStringLiteral("Vorname"), QStringLiteral("Klasse"),
                                                                 QStringLiteral("Geburtsdatum"), QStringLiteral("Bild")});
        // The three rows cover a real picture, a NULL value and an empty byte array. The last two
        // must look alike on the card, as a database may return either for a missing photo.
        rows.addRow({1, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4a"), QDate(2015, 2, 1), jpegPhoto()});
        rows.addRow({2, QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4a"), QDate(2015, 3, 1), QVariant()});
        rows.addRow({3, QStringLiteral("Cordes"), QStringLiteral("Cem"), QStringLiteral("4a"), QDate(2015, 4, 1), QByteArray()});
        Preview p;
        QVERIFY(p.run(QStringLiteral("FR3_Karteikarte"), &rows));
        const report::PreparedReport &r = p.r();
        QCOMPARE(r.pageCount(), 3);
        // The object is printed on each card even without a picture, so there are three of them in
        // the order of the rows. Without a photo the image is null but the frame of the style
        // remains.
        const QList<const report::PreparedObject *> photos = objects(r, QStringLiteral("Foto"));
        QCOMPARE(photos.size(), 3);
        QVERIFY(!photos.at(0)->image.isNull());
        QVERIFY(photos.at(1)->image.isNull());
        QVERIFY(photos.at(2)->image.isNull());
        QVERIFY(photos.at(1)->style->frame.any());
        QVERIFY(withText(r.pages.at(1), QStringLiteral("Brandt, Ben")));
        writeGallery(r, QStringLiteral("edge_Karteikarte_ohneFoto"), QString());
    }

    // The elective list: a class on pages of its own with its bar repeated, each sex between two rules.
    void electivesByClassAndSex()
    {
        ProgramGlobals globals;
        gSchule->Gruppenbezeichnung = QStringLiteral("Klasse");
        report::MemoryDataSource rows(QStringLiteral("QYPrint"), {QStringLiteral("ID"), QStringLiteral("Name"),
                                                                 QStringLiteral("Vorname"), QStringLiteral("Klasse"),
                                                                 QStringLiteral("Geschlecht"), QStringLiteral("WPF")});
        // Class 5a has 25 boys followed by 35 girls, too many for one page, while 5b has three
        // pupils. The rows arrive sorted by class and sex, as the groups need them.
        for (int i = 0; i < 60; ++i)
            rows.addRow({i + 1, QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Vorname"),
                         QStringLiteral("5a"), i < 25 ? QStringLiteral("M") : QStringLiteral("W"), QStringLiteral("Latein")});
        for (int i = 0; i < 3; ++i)
            rows.addRow({100 + i, QStringLiteral("Zeller%1").arg(i), QStringLiteral("Zoe"), QStringLiteral("5b"),
                         QStringLiteral("W"), QString()});
        Preview p;
        QVERIFY(p.run(QStringLiteral("FR3_Belegung_Wahlfaecher"), &rows));
        const report::PreparedReport &r = p.r();
        // Two pages for 5a and one for 5b. The three pupils of 5b would hardly need a page to
        // themselves, so the third page shows that a new class starts a new one.
        QCOMPARE(r.pageCount(), 3);
        QVERIFY(withText(r.pages.at(0), QStringLiteral("Klasse 5a")));
        QVERIFY(withText(r.pages.at(1), QStringLiteral("Klasse 5a"))); // repeated on the further page
        QVERIFY(withText(r.pages.at(2), QStringLiteral("Klasse 5b")));
        QVERIFY(!withText(r.pages.at(2), QStringLiteral("Klasse 5a")));
        // Counts the printed objects of the two rule bands on the pages of 5a: two sexes with a
        // head and a foot each make 4. A head or foot repeated at the page break would raise the
        // number.
        int rules = 0;
        for (int page = 0; page < 2; ++page)
            for (const report::PreparedObject &o : r.pages.at(page).objects)
                rules += o.band == QLatin1String("Geschlechtkopf") || o.band == QLatin1String("Geschlechtfuss");
        QCOMPARE(rules, 4); // boys and girls of 5a, each between two rules
    }

    // The birthday calendar: left half before right, a month never split from its bar.
    void birthdayColumns()
    {
        ProgramGlobals globals;
        PrintSelection.Jahr = 2025;
        report::MemoryDataSource rows(QStringLiteral("QYPrint"), {QStringLiteral("Name"), QStringLiteral("Vorname"),
                                                                 QStringLiteral("Klasse"), QStringLiteral("Geburtsdatum"),
                                                                 QStringLiteral("GebInKalenderjahr")});
        // Nine pupils in each of twelve months make 108 rows, already sorted by month and day. The
        // days run from 3 to 27, so they exist in February too, and 9 is 2025 minus the birth year
        // 2016.
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 9; ++d)
                rows.addRow({QStringLiteral("Name%1").arg(m * 10 + d), QStringLiteral("Vorname"), QStringLiteral("3a"),
                             QDate(2016, m, d * 3), 9});
        Preview p;
        QVERIFY(p.run(QStringLiteral("FR3_Geburtstagskalender"), &rows));
        const report::PreparedReport &r = p.r();
        QVERIFY(r.pageCount() >= 2);
        // Column of an object: the left half ends in the middle of the page.
        auto column = [](const report::PreparedObject &o) { return o.rect.x() < 105 ? 0 : 1; };
        for (int page = 0; page < r.pageCount(); ++page) {
            // The state starts anew on each page, because a page begins in the left half again.
            // rowAfterHeader starts as true since a page may open with rows that continue a month,
            // without a bar before them.
            int lastColumn = 0;
            const report::PreparedObject *header = nullptr;
            bool rowAfterHeader = true;
            for (const report::PreparedObject &o : r.pages.at(page).objects) {
                // Headers, footers and other bands are skipped. They may stand anywhere across the
                // page and would upset the check of the columns.
                if (o.band != QLatin1String("Kalender") && o.band != QLatin1String("Monatskopf"))
                    continue;
                QVERIFY(column(o) >= lastColumn); // never back to the left half
                lastColumn = column(o);
                // Seeing a bar clears the flag and the next row sets it again, so two bars in a
                // row fail. The check also relies on the bar printing a single object; a second
                // object in that band would look like a second bar.
                if (o.band == QLatin1String("Monatskopf")) {
                    QVERIFY(rowAfterHeader); // a month bar never stands alone
                    header = &o;
                    rowAfterHeader = false;
                } else if (header) {
                    // A row must stand in the same half as the latest bar on its page. A month
                    // that runs on into the right half therefore needs a new bar there.
                    QCOMPARE(column(o), column(*header));
                    rowAfterHeader = true;
                }
            }
            // Catches a bar that is the last thing on a page, with its first row on the next one.
            QVERIFY(rowAfterHeader);
        }
        QVERIFY(withText(r.pages.first(), QStringLiteral("Januar")));
        QVERIFY(withText(r.pages.first(), QStringLiteral("Seite 1 von %1").arg(r.pageCount())));
    }

    // The documents of one pupil name the pupil in the header of every page.
    void documentsOfOnePupil()
    {
        ProgramGlobals globals;
        report::MemoryDataSource rows(QStringLiteral("QYPrint"), {QStringLiteral("ID"), QStringLiteral("SID"),
                                                                 QStringLiteral("Name"), QStringLiteral("Vorname"),
                                                                 QStringLiteral("Klasse"), QStringLiteral("Bezeichnung"),
                                                                 QStringLiteral("Typ"), QStringLiteral("Daten"),
                                                                 QStringLiteral("DatumE")});
        // The 45 rows belong to one pupil and run over more than one page, with numbers falling
        // from 500 to 456. The date is passed as text and must still be printed as 30.11.2024.
        for (int i = 0; i < 45; ++i)
            rows.addRow({500 - i, 7, QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"),
                         QStringLiteral("Elterngespräch %1").arg(i), QStringLiteral("NOTIZ"),
                         QStringLiteral("Vereinbarung über Hausaufgaben und Lesezeiten zu Hause."),
                         QStringLiteral("2024-11-30")}); // as a file database stores a date
        Preview p;
        QVERIFY(p.run(QStringLiteral("FR3_Liste_AkteneintraegeSchueler"), &rows));
        const report::PreparedReport &r = p.r();
        QVERIFY(r.pageCount() >= 2);
        // Each page is checked, since a header that just appears with the first row of the group
        // would be missing on the later pages.
        for (const report::PreparedPage &page : r.pages)
            QVERIFY(withText(page, QStringLiteral("Dokumentensammlung Anna Albers 5a")));
        QVERIFY(withText(r.pages.first(), QStringLiteral("500")));
        QVERIFY(withText(r.pages.first(), QStringLiteral("30.11.2024")));
    }

    // Pupil sheets: a page per pupil, a line per report card, the last card's
    // remarks beneath, check boxes empty and toggled one by one; the absences
    // list names a pupil once, also across a page end.
    void pupilSheets_data() { addEngineRows(); }
    void pupilSheets()
    {
        KV_PUPILS_DB(school);
        gSchule->Gruppenbezeichnung = QStringLiteral("Klasse");
        // The IDs are kept because they appear in the remarks below. That way each sheet shows
        // whose newest card it used.
        const int anna = school.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("4a"),
                                      {{QStringLiteral("Geburtsort"), QStringLiteral("Hameln")}});
        const int ben = school.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4a"));
        // Each pupil gets an older card with the remark "alt" and a newer one with "zuletzt" and
        // the pupil's ID. The older remark must not be printed, although its card still has a line
        // on the sheet.
        for (int pid : {anna, ben}) {
            addCard(school, pid, QStringLiteral("2023/2024"), 2, QStringLiteral("3a"),
                    reportCard({{QStringLiteral("Note_DE@zeugnis"), QStringLiteral("2")},
                                {QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("alt")}}));
            addCard(school, pid, QStringLiteral("2024/2025"), 1, QStringLiteral("4a"),
                    reportCard({{QStringLiteral("Note_DE@zeugnis"), QStringLiteral("3")},
                                {QStringLiteral("FTG@zeugnis"), QStringLiteral("4")},
                                {QStringLiteral("Text_Bemerkungen@zeugnis"), QStringLiteral("zuletzt %1").arg(pid)}}));
        }
        // As the print centre and the recommendation window read them: the newest card first.
        const QString sql = QStringLiteral("SELECT * FROM Zeugnisse ORDER BY Name, Vorname, SchuelerID, Schuljahr DESC, Halbjahr DESC");
        for (const char *name : {"FR3_SchuelerbogenGS34_Gutachtenkonferenz", "FR3_SchuelerbogenGS34_Schullaufbahnempfehlung"}) {
            db::Rows q = school.db().query(sql);
            report::SqlDataSource rows(QStringLiteral("QYPrint"), &q);
            Preview p;
            QVERIFY(p.run(QLatin1String(name), &rows));
            QCOMPARE(presenter().messageCount(), 0);
            // Not const and not a copy: the clicks below change the prepared pages inside the
            // window, and the checks afterwards must see those changes.
            report::PreparedReport &r = p.w.Report().prepared();
            QCOMPARE(r.pageCount(), 2);
            for (int page = 0; page < 2; ++page) {
                const QStringList texts = pageTexts(r.pages.at(page));
                QVERIFY(texts.contains(QStringLiteral("3a  2023/2024 - 2")));
                QVERIFY(texts.contains(QStringLiteral("4a  2024/2025 - 1")));
                // Page 0 is Anna's and page 1 is Ben's, because the query sorts by name and Albers
                // comes before Brandt.
                QVERIFY(texts.contains(QStringLiteral("zuletzt %1").arg(page == 0 ? anna : ben)));
                QVERIFY(!texts.contains(QStringLiteral("alt")));
            }
            // Holds positions in the page's object list and not the boxes themselves, because
            // ObjectClicked expects a page number and an object index.
            QList<int> boxes;
            for (int i = 0; i < r.pages.first().objects.size(); ++i)
                if (r.pages.first().objects.at(i).kind == report::ObjectKind::CheckBox) {
                    QVERIFY(!r.pages.first().objects.at(i).checked);
                    boxes << i;
                }
            QVERIFY(boxes.size() >= 16);
            // Two boxes are clicked and a third is left alone. The first must stay checked after
            // the second click and the third must stay empty, so the boxes do not act as a choice
            // of one.
            p.w.ObjectClicked(0, boxes.at(0), Qt::NoModifier);
            p.w.ObjectClicked(0, boxes.at(1), Qt::NoModifier);
            QVERIFY(r.pages.first().objects.at(boxes.at(0)).checked);
            QVERIFY(r.pages.first().objects.at(boxes.at(1)).checked);
            QVERIFY(!r.pages.first().objects.at(boxes.at(2)).checked);
            if (!serverRow())
                writeGallery(r, QStringLiteral("edge_") + QLatin1String(name), QString());
        }

        // The absences entered in report cards: the name once per pupil, every
        // pupil named, also the one whose card opens the second page.
        for (int i = 0; i < 60; ++i) {
            const int pid = school.pupil(QStringLiteral("Zimmer%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Zoe"),
                                         QStringLiteral("4a"));
            // The card has no stored document, so the list must also cope with a pupil whose card
            // holds no entries.
            addCard(school, pid, QStringLiteral("2024/2025"), 1, QStringLiteral("4a"), QByteArray());
        }
        // Here the oldest card comes first, unlike in the query above, so Anna's lines begin with
        // 2023/2024 - 2.
        db::Rows q = school.db().query(QStringLiteral("SELECT * FROM Zeugnisse ORDER BY Name, Vorname, Schuljahr, Halbjahr"));
        report::SqlDataSource rows(QStringLiteral("QYPrint"), &q);
        Preview p;
        QVERIFY(p.run(QStringLiteral("FR3_Zeugniseintraege_Fehlzeiten"), &rows));
        const report::PreparedReport &r = p.r();
        QVERIFY(r.pageCount() >= 2);
        // The cells are told apart by position and content: an object of the band left of 20 is
        // the name column, and one further right with a hyphen is the half-year. Moving the name
        // column in the template would break this.
        QStringList names, halbjahre;
        for (const report::PreparedPage &page : r.pages)
            for (const report::PreparedObject &o : page.objects)
                if (o.band == QLatin1String("Zeugnisse") && o.rect.x() < 20)
                    names << o.text;
                else if (o.band == QLatin1String("Zeugnisse") && o.text.contains(QLatin1Char('-')))
                    halbjahre << o.text;
        // Two pupils with two cards each and sixty with one make 64 lines.
        QCOMPARE(names.size(), 64);
        QCOMPARE(names.mid(0, 2), (QStringList{QStringLiteral("Albers, Anna"), QString()}));
        QCOMPARE(halbjahre.mid(0, 2), (QStringList{QStringLiteral("2023/2024 - 2"), QStringLiteral("2024/2025 - 1")}));
        // The name is left empty on the second card of Anna and of Ben and nowhere else. A third
        // empty name would mean that a pupil was printed without a name, for instance after the
        // page end.
        QCOMPARE(names.count(QString()), 2);
    }

    // The import previews print rows of an exchange file, not of the database.
    void importPreviews()
    {
        ProgramGlobals globals;
        PrintSelection.Titel = QStringLiteral("Datenimport: Klasse4.kvdat");
        report::MemoryDataSource pupils(QStringLiteral("QYPrint"),
                                        {QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Geschlecht"),
                                         QStringLiteral("Geburtsdatum"), QStringLiteral("Schulform"), QStringLiteral("Stufe"),
                                         QStringLiteral("Klasse"), QStringLiteral("SNR")});
        // The first 30 pupils are in 4a and the other 10 in 4b, with birth months running through
        // the year. The long names test whether a line still holds the full name and the first
        // name.
        for (int i = 0; i < 40; ++i)
            pupils.addRow({QStringLiteral("Schneider-Lüdenscheidt%1").arg(i), QStringLiteral("Marie-Luise"),
                           i % 2 ? QStringLiteral("M") : QStringLiteral("W"), QDate(2015, 1 + i % 12, 3), QStringLiteral("GS"),
                           4, i < 30 ? QStringLiteral("4a") : QStringLiteral("4b"), 100 + i});
        {
            // The block ends the preview before the next one is created, while the rows outside it
            // live on.
            Preview p;
            QVERIFY(p.run(QStringLiteral("FR3_ImportVorschauSchueler"), &pupils));
            QCOMPARE(presenter().messageCount(), 0);
            const QString text = writeGallery(p.r(), QStringLiteral("FR3_ImportVorschauSchueler"), QString());
            QVERIFY(text.contains(QStringLiteral("Schneider-Lüdenscheidt0, Marie-Luise")));
            QVERIFY(text.contains(QStringLiteral("GS 4 4a")));
        }
        report::MemoryDataSource grades(QStringLiteral("QYPrint"),
                                        {QStringLiteral("SJ"), QStringLiteral("HJ"), QStringLiteral("SNAME"),
                                         QStringLiteral("SVORNAME"), QStringLiteral("SGEBDATUM"), QStringLiteral("FachKZ"),
                                         QStringLiteral("Anmerkung"), QStringLiteral("Note"), QStringLiteral("Kurs"),
                                         QStringLiteral("Text"), QStringLiteral("FachName")});
        // The whole-number division puts rows 0 to 29 in half-year 1 and rows 30 to 59 in
        // half-year 2. The year is passed as the number 2024 and printed as 2024/2025.
        for (int i = 0; i < 60; ++i)
            grades.addRow({2024, 1 + i / 30, QStringLiteral("Yilmaz"), QStringLiteral("Deniz"), QDate(2014, 5, 17),
                           QStringLiteral("DE"), QStringLiteral("KA"), QLatin1String(kGrades[i % 12]), QString(),
                           QString(), QStringLiteral("Deutsch")});
        // Both templates read the same source in turn, so the second one must start again at the
        // first row.
        for (const char *name : {"FR3_ImportVorschauNoten", "FR3_ImportVorschauZeugnisse"}) {
            Preview p;
            QVERIFY(p.run(QLatin1String(name), &grades));
            QCOMPARE(presenter().messageCount(), 0);
            const QString text = writeGallery(p.r(), QLatin1String(name), QString());
            QVERIFY2(text.contains(QStringLiteral("Yilmaz, Deniz 17.5.2014")), name);
            // The import previews run on without a page per half-year.
            QVERIFY(p.r().pageCount() <= 2);
            // The heading of the second half-year must stand exactly once on the last page, which
            // shows that the group still changes although it starts no new page.
            QCOMPARE(pageTexts(p.r().pages.last()).filter(QStringLiteral("2024/2025 2. Halbjahr")).size(), 1);
        }
    }

    // The grade overview's presentation page: its own report, its own values, the photo.
    void presentationForm()
    {
        ProgramGlobals globals;
        // No preview window and no rows take part here. The values come from the resolver and the
        // photo from setPicture, and both must be set before prepare().
        report::Report r;
        QVERIFY(r.loadTemplateData(ListTemplateResource(QStringLiteral("FR3_Praesentation_Konferenz_Musterformular")),
                                   QStringLiteral("FR3_Praesentation_Konferenz_Musterformular")));
        QHash<QString, QString> values;
        const report::Template &t = r.templ();
        // Each name the template uses in these two groups first gets an empty answer, so no
        // expression is left unanswered. The assignments below then fill in the few that the
        // checks read.
        for (const QString &group : {QStringLiteral("Schueler"), QStringLiteral("Zeugnis")})
            for (const QString &n : namesOfGroup(t, group))
                values.insert(group + QLatin1Char('.') + n, QString());
        values[QStringLiteral("Schueler.Vorname")] = QStringLiteral("Lina");
        values[QStringLiteral("Schueler.Name")] = QStringLiteral("Neumann");
        values[QStringLiteral("Schueler.Geburtsdatum")] = QStringLiteral("09.03.2015");
        values[QStringLiteral("Schueler.Alter")] = QStringLiteral("9 Jahre");
        values[QStringLiteral("Zeugnis.Halbjahr12")] = QStringLiteral("1.");
        values[QStringLiteral("Zeugnis.Note_DE")] = QStringLiteral("2");
        // The blank before the 5 is deliberate input: the background must still turn red, so the
        // first digit counts and not the first character.
        values[QStringLiteral("Zeugnis.Note_MA")] = QStringLiteral(" 5-");
        values[QStringLiteral("Zeugnis.Note_SU")] = QStringLiteral("6");
        values[QStringLiteral("Zeugnis.Note_RE")] = QStringLiteral("4-");
        values[QStringLiteral("Zeugnis.Fach_FS1")] = QStringLiteral("Englisch");
        values[QStringLiteral("Zeugnis.Text_Bemerkungen")] = QStringLiteral("Lina hat sich gut eingelebt.");
        // Must follow the assignments, since the resolver works on a copy of the map made at this
        // moment.
        r.setResolver(mapResolver(values));
        QImage photo(90, 120, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        r.setPicture(QStringLiteral("Schuelerfoto"), photo);
        QVERIFY2(r.prepare(), qPrintable(r.errorString()));
        QCOMPARE(r.prepared().pageCount(), 1);
        const report::PreparedPage &page = r.prepared().pages.first();
        QCOMPARE(page.size, QSizeF(297, 210));
        QVERIFY(withText(page, QStringLiteral("  Lina Neumann, geb. 09.03.2015   9 Jahre")));
        // Background by leading digit: 5 and 6 red, 1 to 4 white; empty stays as it is.
        QCOMPARE(objects(r.prepared(), QStringLiteral("MemoNote_MA")).first()->background, QColor(Qt::red));
        QCOMPARE(objects(r.prepared(), QStringLiteral("MemoNote_SU")).first()->background, QColor(Qt::red));
        QCOMPARE(objects(r.prepared(), QStringLiteral("MemoNote_RE")).first()->background, QColor(Qt::white));
        QCOMPARE(objects(r.prepared(), QStringLiteral("MemoNote_DE")).first()->background, QColor(Qt::white));
        // KU has just the empty answer from the loop above. Its background stays an invalid
        // colour, meaning none was set, which is not the same as white.
        QVERIFY(!objects(r.prepared(), QStringLiteral("MemoNote_KU")).first()->background.isValid());
        QVERIFY(!objects(r.prepared(), QStringLiteral("Schuelerfoto")).first()->image.isNull());
        const QString text = writeGallery(r.prepared(), QStringLiteral("FR3_Praesentation_Konferenz_Musterformular"), QString());
        QVERIFY(text.contains(QStringLiteral("Bildschirmpräsentation für Zensurenkonferenz")));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it,
// as the next line does; without it the test would not link.
KV_TEST_MAIN(TestListGallery)
#include "tst_listgallery.moc"
