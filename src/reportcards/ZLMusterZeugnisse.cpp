/*
 * Gives the stored report cards of a sample school real documents by running report-card creation
 * on them. The cards to make are first read from the table Zeugnisse into a list, because creation
 * writes to the same table. For each card the creation data and a template from the archive are
 * then put together and handed to a callback, which creates and stores the card. One entry point
 * does this for every card and afterwards sets competence ticks, class and level; the other
 * creates one card per level and half-year and copies its document to the rest. While the cards
 * are made, the global school object holds the data read from the given connection, and it gets
 * its former content back at the end.
 */
#include "reportcards/ZLMusterZeugnisse.h"

#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include <QFile>
#include <QScopeGuard>
#include <map>
#include <memory>
#include <optional>
#include <functional>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The sample school's templates: a verbal card of its own for each of the first two
// levels, grades from the third, titled for the half-year or the end of the year.
const QString kVerbal1 = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Verbal Klasse 1.kvz");
const QString kVerbal = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Verbal Klasse 2.kvz");
const QString kHalbjahr = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Halbjahr.kvz");
const QString kJahr = QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Jahr.kvz");

} // namespace

namespace {

// One card to be created, as read from Zeugnisse. MusterKarten fills it by position, so the order
// of the fields must stay that of the columns in its queries. The class is empty when the card
// stands for a whole level.
struct TMusterKarte {
    int sid;
    QString schuljahr;
    int halbjahr;
    int stufe;
    QString klasse;
    QString klassenlehrer;
};

// Runs `anlegen` with the template and the creation data of each card; false when
// the sample archive cannot be read.
void SchuldatenEintragen(db::Connection &c, const TMusterKarte &k, TZeugnisAnlegenDaten &d);

// Archive and templates come first: when false is returned, no card was handed to the callback and
// the global school object is untouched. A non-empty eineVorlage replaces the choice by level for
// all cards.
bool MusterKartenAnlegen(db::Connection &c, const QList<TMusterKarte> &karten,
                         const std::function<void(const TMusterKarte &, const TZeugnisAnlegenDaten &, const TZeugnisVorlage &)> &anlegen,
                         const QString &eineVorlage = QString())
{
    QFile archiv(FindDataResource(QStringLiteral("ZIP_Musterzeugnisse")));
    formats::ZipReader zip;
    if (archiv.fileName().isEmpty() || !archiv.open(QIODevice::ReadOnly) || !zip.openData(archiv.readAll()))
        return false;
    // Each template read once, as the first card needs it.
    std::map<QString, std::unique_ptr<TZeugnisVorlage>> gelesen;
    // A new key gives a null pointer, which is the sign that the template is still to be read. The
    // references handed out stay valid while further templates are added, since a map does not
    // move its entries.
    const auto vorlage = [&](const QString &pfad) -> const TZeugnisVorlage & {
        auto &v = gelesen[pfad];
        if (!v)
            v = std::make_unique<TZeugnisVorlage>(zip.read(pfad));
        return *v;
    };
    // The cards name the sample school, not the school open in the program meanwhile.
    std::optional<TZLSchule> offeneSchule;
    // The copy has to be taken before SchuldatenLesen works on the same object, otherwise there
    // would be nothing to go back to.
    if (gSchule) {
        offeneSchule = *gSchule;
        SchuldatenLesen(c, *gSchule);
    }
    // Runs on every way out of the function, also when the callback throws a database error
    // halfway through the list.
    const auto zurueck = qScopeGuard([&offeneSchule] {
        if (offeneSchule && gSchule)
            *gSchule = *offeneSchule;
    });
    // The folder goes into the form name stored with the card. The template itself is looked up in
    // the archive by the path without the folder.
    const QString vorlagen = gProg ? gProg->TemplateDir() : QString();
    for (const TMusterKarte &k : karten) {
        TZeugnisAnlegenDaten d;
        d.Schuljahr = k.schuljahr;
        d.Halbjahr = k.halbjahr;
        d.Bundesland = QStringLiteral("NI");
        // Examples: level 1 takes the first verbal template and level 2 the second, whatever the
        // half-year; level 3 in half-year 2 takes the year template, level 4 in half-year 1 the
        // half-year one.
        const QString pfad = !eineVorlage.isEmpty() ? eineVorlage
                             : k.stufe <= 1         ? kVerbal1
                             : k.stufe == 2         ? kVerbal
                             : k.halbjahr == 2      ? kJahr
                                                    : kHalbjahr;
        d.Zeugnisformular = vorlagen + pfad;
        d.ImportNotensammlung = true;
        // Needs the Bundesland set above, because the default issue date is worked out from it.
        SchuldatenEintragen(c, k, d);
        anlegen(k, d, vorlage(pfad));
    }
    return true;
}

// The query must give pupil, school year, half-year, level and class in this order. The whole list
// is in memory before it is returned, so the caller may change Zeugnisse while walking through it.
QList<TMusterKarte> MusterKarten(db::Connection &c, const QString &sql)
{
    QList<TMusterKarte> karten;
    db::Rows q = c.query(sql);
    while (q.next())
        karten.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toString(), {}});
    // Asked once the list is read: a second statement may end the open one.
    for (TMusterKarte &k : karten)
        k.klassenlehrer = c.scalar(QStringLiteral("SELECT Klassenlehrer FROM Schueler WHERE ID = :ID"),
                                   {{QStringLiteral("ID"), k.sid}}).toString();
    return karten;
}

// What the creation window offers from the school record: the school's town, the issue
// date and the dates of the half-year, the head's signature word.
void SchuldatenEintragen(db::Connection &c, const TMusterKarte &k, TZeugnisAnlegenDaten &d)
{
    // Reads one setting from the column that holds its type. A column name cannot be bound as a
    // parameter and goes into the statement as text, so pass literals here and nothing from data.
    // The order by ID keeps the choice fixed when a setting is stored twice.
    auto wert = [&c](const QString &kategorie, const char *name, const char *spalte) {
        return c.scalar(QStringLiteral("SELECT %1 FROM Einstellungen WHERE Kategorie = :K AND Name = :N ORDER BY ID")
                            .arg(QLatin1String(spalte)),
                        {{QStringLiteral("K"), kategorie}, {QStringLiteral("N"), QString::fromUtf8(name)}});
    };
    const QString termine = SchulTermineKategorie(k.schuljahr, k.halbjahr);
    d.Ausstellungsort = wert(QStringLiteral("Schule"), "Ort", "VS").toString();
    d.Ausstellungsdatum = wert(termine, "Zeugnisausgabe", "VDT").toDate();
    // A school without an entered issue date gets the default for its Bundesland, school year and
    // half-year. The pattern must match the text DefaultZeugnisDatum returns, or the date stays
    // invalid.
    if (!d.Ausstellungsdatum.isValid())
        d.Ausstellungsdatum = QDate::fromString(DefaultZeugnisDatum(d.Bundesland, k.schuljahr, k.halbjahr), QStringLiteral("dd.MM.yyyy"));
    const QDate konferenz = wert(termine, "Zeugniskonferenz", "VDT").toDate();
    // Unlike the issue date, a missing conference date has no default and leaves the text empty.
    d.Konferenzdatum = konferenz.isValid() ? konferenz.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    d.Unterrichtsbeginn = wert(termine, "Unterrichtsbeginn", "VS").toString();
    d.Elternsprechtag = wert(termine, "Elternsprechtag", "VS").toString();
    d.UnterschriftSL = wert(QStringLiteral("ZEUGNIS"), "UnterschriftSL", "VS").toString();
    if (d.UnterschriftSL.isEmpty())
        d.UnterschriftSL = QStringLiteral("Schulleiterin oder Schulleiter");
    // The form of address at the start of the teacher's name decides: "Frau Muster" gives
    // "Klassenlehrerin", "Herr Muster" gives "Klassenlehrer". An empty name or one without such a
    // start gets the wording with both forms.
    d.UnterschriftKL = k.klassenlehrer.startsWith(QLatin1String("Frau")) ? QStringLiteral("Klassenlehrerin")
                       : k.klassenlehrer.startsWith(QLatin1String("Herr")) ? QStringLiteral("Klassenlehrer")
                                                                             : QStringLiteral("Klassenlehrerin oder Klassenlehrer");
}

// A card of an earlier half-year names the class and level the pupil was in then
// (creation takes today's from the pupil); false when the card could not be stored.
bool FruehereKlasseSetzen(db::Connection &c, int zid, const TMusterKarte &k)
{
    // Without a known class there is nothing to put back, so the card keeps what creation wrote
    // and counts as done.
    if (k.klasse.isEmpty())
        return true;
    const std::optional<QSqlRecord> zeile = c.firstRow(QStringLiteral("SELECT Klasse, Stufe, Zeugnisdaten FROM Zeugnisse WHERE ID = :ID"),
                                                       {{QStringLiteral("ID"), zid}});
    if (!zeile)
        return false;
    // For a card of the pupil's present class creation already wrote the right values, which saves
    // loading and storing the document.
    if (zeile->value(0).toString() == k.klasse && zeile->value(1).toInt() == k.stufe)
        return true;
    // Class and level stand twice, in the columns of the row and in the fields of the document.
    // Both are changed and stored in one statement, so that they cannot differ.
    wp::Document doc;
    if (!ZeugnisDokumentLaden(doc, zeile->value(2).toByteArray()))
        return false;
    // The sample's pupils never repeated a year: the year of school is the level.
    FieldSetText(doc, QStringLiteral("Klasse@zeugnis"), k.klasse);
    FieldSetText(doc, QStringLiteral("Stufe@zeugnis"), QString::number(k.stufe));
    FieldSetText(doc, QStringLiteral("Schulbesuchsjahr@schueler"), QString::number(k.stufe));
    const QByteArray daten = ZeugnisDokumentDaten(doc);
    // Empty bytes mean the document could not be written out; storing them would wipe the card.
    // Exactly one changed row counts as success.
    return !daten.isEmpty() &&
           c.exec(QStringLiteral("UPDATE Zeugnisse SET Klasse = :K, Stufe = :S, Zeugnisdaten = :D WHERE ID = :ID"),
                  {{QStringLiteral("K"), k.klasse}, {QStringLiteral("S"), k.stufe}, {QStringLiteral("D"), daten},
                   {QStringLiteral("ID"), zid}}) == 1;
}

// The competence tables of a sample card ticked from the grade collection, as its
// teachers would in the report-card window; false when the card could not be stored.
bool KompetenzenAnkreuzen(db::Connection &c, int zid, const TMusterKarte &k)
{
    // Pairs of table name and the states of its boxes, in the order they were stored.
    QList<QPair<QString, QString>> tabellen;
    {
        // The block ends the query before the document is read over the same connection. The
        // collection keys the school year as a number, hence the conversion.
        db::Rows q = c.query(QStringLiteral("SELECT FachKZ, Text FROM Notensammlung WHERE SchuelerID = :S AND SJ = :SJ AND HJ = :HJ "
                                             "AND FachKZ LIKE 'AKTB%' ORDER BY ID"),
                              {{QStringLiteral("S"), k.sid}, {QStringLiteral("SJ"), SchuljahrZahl(k.schuljahr)},
                               {QStringLiteral("HJ"), k.halbjahr}});
        while (q.next()) {
            // The column may come back as bytes or as text, depending on how the value was stored;
            // bytes are read as UTF-8.
            const QVariant text = q.value(1);
            tabellen.append({q.value(0).toString(), text.typeId() == QMetaType::QByteArray ? QString::fromUtf8(text.toByteArray())
                                                                                           : text.toString()});
        }
    }
    // A pupil without stored competence tables is no error: the card stays as it was created.
    if (tabellen.isEmpty())
        return true;
    wp::Document doc;
    if (!ZeugnisDokumentLaden(doc, c.scalar(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID = :ID"),
                                            {{QStringLiteral("ID"), zid}}).toByteArray()))
        return false;
    bool geaendert = false;
    // The call stands left of the "||" on purpose. The other way round, the first table that
    // changed something would keep all later ones from being ticked.
    for (const auto &[name, zustaende] : std::as_const(tabellen))
        geaendert = AnkreuzfelderFromText(doc, name, zustaende) || geaendert;
    // No box changed, so the stored document is already right and is not written again.
    if (!geaendert)
        return true;
    const QByteArray daten = ZeugnisDokumentDaten(doc);
    return !daten.isEmpty() && c.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten = :D WHERE ID = :ID"),
                                      {{QStringLiteral("D"), daten}, {QStringLiteral("ID"), zid}}) == 1;
}

} // namespace

// Creates each stored card anew for its own pupil. Ticking and setting the class each load the
// document from the database, change it and store it, so the second works on what the first wrote.
// A card counts as a failure as soon as one step fails, even if creation itself went through. When
// the archive cannot be read, both counts stay 0.
TMusterZeugnisseErgebnis MusterZeugnisseAnlegen(db::Connection &c, const QString &vorlage)
{
    TMusterZeugnisseErgebnis erg;
    const QList<TMusterKarte> karten =
        MusterKarten(c, QStringLiteral("SELECT SchuelerID, Schuljahr, Halbjahr, Stufe, Klasse FROM Zeugnisse ORDER BY ID"));
    MusterKartenAnlegen(c, karten, [&](const TMusterKarte &k, const TZeugnisAnlegenDaten &d, const TZeugnisVorlage &v) {
        const TAnlegeErgebnis karte = ZeugnisAnlegen(c, d, v, k.sid);
        if (karte.Status == TAnlegeStatus::Angelegt && KompetenzenAnkreuzen(c, karte.ZID, k) &&
            FruehereKlasseSetzen(c, karte.ZID, k))
            ++erg.Angelegt;
        else
            ++erg.Fehler;
    }, vorlage);
    return erg;
}

// Takes the pupil with the lowest ID in each group of school year, half-year and level, and
// creates that card alone. The copies are the document as it is, so they also show the data of
// that first pupil. The class is read as an empty text, since a group may span several classes.
TMusterZeugnisseErgebnis MusterZeugnisseJeStufe(db::Connection &c)
{
    TMusterZeugnisseErgebnis erg;
    const QList<TMusterKarte> karten = MusterKarten(
        c, QStringLiteral("SELECT MIN(SchuelerID), Schuljahr, Halbjahr, Stufe, '' FROM Zeugnisse GROUP BY Schuljahr, Halbjahr, Stufe "
                          "ORDER BY Schuljahr, Halbjahr, Stufe"));
    MusterKartenAnlegen(c, karten, [&](const TMusterKarte &k, const TZeugnisAnlegenDaten &d, const TZeugnisVorlage &v) {
        // A failure here counts once for the whole group, whose other cards then keep their old
        // documents.
        if (ZeugnisAnlegen(c, d, v, k.sid).Status != TAnlegeStatus::Angelegt) {
            ++erg.Fehler;
            return;
        }
        // Creation wrote today's level: the card keeps the level it was made for, so the
        // next level's copy does not take it.
        c.exec(QStringLiteral("UPDATE Zeugnisse SET Stufe = :ST WHERE SchuelerID = :SID AND Schuljahr = :SJ AND Halbjahr = :HJ"),
               {{QStringLiteral("ST"), k.stufe}, {QStringLiteral("SID"), k.sid}, {QStringLiteral("SJ"), k.schuljahr},
                {QStringLiteral("HJ"), k.halbjahr}});
        // Read back from the table, because the copies need the document and the form name as
        // creation stored them.
        const std::optional<QSqlRecord> karte =
            c.firstRow(QStringLiteral("SELECT Zeugnisdaten, Formular FROM Zeugnisse WHERE SchuelerID = :SID AND "
                                      "Schuljahr = :SJ AND Halbjahr = :HJ"),
                       {{QStringLiteral("SID"), k.sid}, {QStringLiteral("SJ"), k.schuljahr}, {QStringLiteral("HJ"), k.halbjahr}});
        if (!karte) {
            ++erg.Fehler;
            return;
        }
        // Finds the group by its level, which is why the level of the created card had to be put
        // right first. The source card itself is left out.
        const int kopiert = c.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten = :D, Formular = :F WHERE Schuljahr = :SJ "
                                                  "AND Halbjahr = :HJ AND Stufe = :ST AND SchuelerID <> :SID"),
                                   {{QStringLiteral("D"), karte->value(0).toByteArray()},
                                    {QStringLiteral("F"), karte->value(1)},
                                    {QStringLiteral("SJ"), k.schuljahr},
                                    {QStringLiteral("HJ"), k.halbjahr},
                                    {QStringLiteral("ST"), k.stufe},
                                    {QStringLiteral("SID"), k.sid}});
        // The created card plus its copies: in a level of 50 pupils with one card each, 49 rows
        // are changed and the count grows by 50.
        erg.Angelegt += 1 + kopiert;
    });
    return erg;
}
