/*
 * Fills a database with an invented primary school: settings, subjects, classes, pupils, report
 * cards, grades, absences and a choir group. FillMusterschule creates the tables, then walks class
 * by class and pupil by pupil inside one transaction, and the helpers above it supply texts and
 * write settings rows. Nearly every value is taken from a fixed list by the remainder of a running
 * counter, so neighbouring pupils differ without chance being involved. Helpers that must agree,
 * such as the sentence and the ticked box about the same skill, are fed the same counters. The
 * year's data comes last, because it reads the pupils back in the order of their IDs.
 */
#include "core/ZLMusterdaten.h"

#include "core/Data.h"
#include "core/ZLDatum.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/os/Clock.h"

#include <QSqlQuery>
#include <QUuid>

namespace {

// FillMusterschule picks from this list and the next with a literal 12, so both must keep twelve
// entries; a shorter list would be read past its end, and names added to a longer one would not be
// reached.
const char *const kVornamenM[] = {"Ben", "Paul", "Jonas", "Elias", "Leon", "Finn", "Noah", "Luis", "Emil", "Anton", "Jakob", "Felix"};
const char *const kVornamenW[] = {"Emma", "Mia", "Hannah", "Sofia", "Lina", "Emilia", "Marie", "Lea", "Clara", "Ella", "Ida", "Frieda"};
// Exactly 24 entries, matching the literal 24 that FillMusterschule uses both for the index and
// for the number it appends once the list is used up.
const char *const kNamen[] = {"Müller",  "Schmidt", "Schneider", "Fischer", "Weber",  "Meyer",  "Wagner", "Becker",
                              "Schulz",  "Hoffmann", "Koch",     "Özdemir", "Richter", "Klein", "Wolf",   "Schröder",
                              "Neumann", "Schwarz", "Zimmermann", "Braun",  "Krüger", "Hofmann", "Hartmann", "Lange"};
// The order matters: the index plus one becomes the subject's number and position, and a
// half-year's grades are given to the first NotenJeHalbjahr entries. The codes are compared
// literally elsewhere: "RE" for the missing grade, "DE", "MA" and "SU" for the verbal texts.
const char *const kFaecher[][2] = {{"DE", "Deutsch"}, {"MA", "Mathematik"}, {"SU", "Sachunterricht"},
                                   {"FS1", "Englisch"}, {"KU", "Kunst"},    {"MU", "Musik"},
                                   {"SP", "Sport"},    {"RE", "Religion"},  {"WE", "Gestaltendes Werken"}};
// Also the upper limit for the grades of a half-year, whatever number the caller asks for.
constexpr int kFaecherAnzahl = int(std::size(kFaecher));
// Class teachers, one per class in turn: name and whether she is a woman.
const struct {
    const char *name;
    bool frau;
} kKlassenlehrer[] = {{"Frau Lehmann", true}, {"Herr Berger", false}, {"Frau Yilmaz", true}, {"Herr Brandt", false},
                      {"Frau Hoffmann", true}, {"Herr Krause", false}};
// The index uses the list's own size, so entries can be added freely. A town listed twice is
// simply drawn twice as often.
const char *const kOrte[] = {"Musterstadt", "Hildesheim", "Hannover", "Sarstedt", "Musterstadt", "Alfeld"};
// Repeats set the weights: three of six pupils get "EV", one each "RK", "WN" and "IS". By
// hatReligionsnote four of six therefore have a grade in religion.
const char *const kReligion[] = {"EV", "RK", "EV", "WN", "EV", "IS"};
// Religious education of the sample school: only the Christian courses are taught, so a
// pupil of another faith gets no grade in "Religion".
bool hatReligionsnote(const char *religion)
{
    // Compares the characters; == on two const char pointers would compare addresses instead.
    return qstrcmp(religion, "EV") == 0 || qstrcmp(religion, "RK") == 0;
}

// The five steps of the state's conduct sentences (the grade symbols are read back from them)
// and a sentence that says more about the pupil.
const char *const kVerhaltenStufe[] = {"verdient besondere Anerkennung", "entspricht den Erwartungen in vollem Umfang",
                                       "entspricht den Erwartungen", "entspricht den Erwartungen mit Einschränkungen",
                                       "entspricht nicht den Erwartungen"};
// Runs parallel to kVerhaltenStufe: entry 0 belongs to step 1, entry 4 to step 5. zeugnistexte
// reads both with the same index, so a sentence moved in one list must move in the other and in
// the list for social conduct.
const char *const kArbeitsverhaltenZusatz[] = {
    "%1 arbeitet stets konzentriert, ausdauernd und selbstständig.",
    "%1 arbeitet konzentriert und erledigt %2 Aufgaben sorgfältig.",
    "%1 arbeitet meist aufmerksam mit und erledigt %2 Aufgaben zuverlässig.",
    "%1 lässt sich leicht ablenken und braucht häufig Hilfe.",
    "%1 arbeitet nur selten mit und benötigt ständige Anleitung."};
const char *const kSozialverhaltenZusatz[] = {
    "%1 ist stets hilfsbereit, freundlich und rücksichtsvoll.",
    "%1 verhält sich freundlich und hält sich an die Regeln der Klasse.",
    "%1 hält sich im Allgemeinen an die Regeln der Klasse.",
    "%1 muss häufig an die Regeln der Klasse erinnert werden.",
    "%1 hält sich kaum an die Regeln der Klasse."};
// Steps of conduct, spread as in a real class: mostly the second and third.
const int kVerhaltenVerteilung[] = {2, 1, 2, 3, 2, 3, 1, 2, 4, 2, 3, 2};
// The competence tables of the verbal cards and the box ticked in a row: mostly
// "sicher" (0), now and then "überwiegend sicher" (1).
const char *const kKompetenztabellen[] = {"AKTB_Deutsch", "AKTB_Mathematik"};
// Returns the column to tick in a row of a competence table, counted from 0. Both the table and
// the sentence about the same row ask here, which keeps them in agreement.
int angekreuzt(int nr, int zeile, int h)
{
    // Pupil 3 in half-year 0 gets 3 % 4 = 3 in row 0, so column 1, and 4 % 4 = 0 in row 1, so
    // column 0. The third column is not chosen for any input.
    return (nr + zeile + h) % 4 == 3 ? 1 : 0;
}
// Verbal assessments of the first two levels; %5 and %6 say how sure the pupil is in the
// first and second row of the subject's competence table, as ticked there; %7 is the
// range of numbers of the level (20 in the first, 100 in the second).
const char *const kTexte[][2] = {
    {"DE", "%1 liest kurze Texte %5 und gibt ihren Inhalt mit eigenen Worten wieder. Beim Schreiben beachtet %3 "
           "die geübten Rechtschreibregeln %6."},
    {"MA", "%1 rechnet im Zahlenraum bis %7 %5 und löst einfache Sachaufgaben %6 mit eigenen Lösungswegen."},
    {"SU", "%1 beteiligt sich interessiert am Sachunterricht und bringt eigene Beobachtungen ein."}};
// Turns the ticked box into the words for %5 and %6. lesen selects the wording for reading, which
// is used for the first row of "DE" alone.
QString sicherheit(int nr, int zeile, int h, bool lesen)
{
    // Must get the same nr, zeile and h as the competence table of that half-year, or the text
    // would contradict the box.
    if (angekreuzt(nr, zeile, h) == 0)
        return lesen ? QStringLiteral("flüssig") : QStringLiteral("sicher");
    return lesen ? QStringLiteral("meist flüssig") : QStringLiteral("überwiegend sicher");
}
// The remark of the choir's singers, and those any pupil may get.
const char kChorBemerkung[] = "%1 nahm regelmäßig an der Arbeitsgemeinschaft Chor teil.";
// The entry is chosen from n / 3, so the two remarks take turns among the pupils who get one. %4
// stands directly after the noun, because it becomes a word ending or nothing.
const char *const kBemerkungen[] = {"%1 war in diesem Halbjahr Klassensprecher%4.",
                                    "%1 hat erfolgreich am Lesewettbewerb der Schule teilgenommen."};

// The older pupils (levels 3 and 4) choose by their order: every other one sings in
// the choir, the rest play football.
bool singtImChor(int aeltererNr)
{
    // aeltererNr counts from 0 over the pupils of levels 3 and 4 in ID order. FillMusterschule
    // counts it while inserting and jahresdatenSchreiben counts it again from a query; if the two
    // counts drifted apart, choir remarks and group members would no longer match the pupils' own
    // entries.
    return aeltererNr % 2 == 0;
}

// The school day a day falls on, or the Friday before a weekend.
QDate schultag(QDate tag)
{
    // Qt numbers the days from Monday = 1 to Sunday = 7, so a Saturday goes back one day and a
    // Sunday two.
    while (tag.dayOfWeek() > 5)
        tag = tag.addDays(-1);
    return tag;
}

// The literals in these tables hold umlauts as UTF-8, which a Latin-1 conversion would garble.
// Codes made of plain ASCII letters may go through QLatin1String instead.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The text keeps the braces that QUuid puts around it. It is random, so these values differ from
// run to run even when all else is equal.
QString guid()
{
    return QUuid::createUuid().toString().toUpper();
}

// %1 the first name, %2 the possessive, %3 the pronoun, %4 the feminine ending.
QString fuerSchueler(const char *text, const QString &vorname, bool w)
{
    // Plain replacement is used rather than arg(), because most texts carry only some of the
    // markers, and %5 to %7 must survive for the caller to fill in afterwards. The markers have to
    // stay single digits: "%1" would also match the start of "%10".
    return u(text)
        .replace(QStringLiteral("%1"), vorname)
        .replace(QStringLiteral("%2"), w ? QStringLiteral("ihre") : QStringLiteral("seine"))
        .replace(QStringLiteral("%3"), w ? QStringLiteral("sie") : QStringLiteral("er"))
        .replace(QStringLiteral("%4"), w ? QStringLiteral("in") : QString());
}

// One row of the settings table: a text, a whole number or a date.
void einstellung(db::Connection &c, const QString &kategorie, const char *name, const QVariant &wert)
{
    // A school made in an opened database may carry the defaults already: the sample's win.
    c.exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :k AND Name = :n"),
           {{QStringLiteral("k"), kategorie}, {QStringLiteral("n"), u(name)}});
    // The variant's exact type picks the column: an int goes to VI, a QDate to VDT and everything
    // else to VS. A qint64 or a bool would therefore be stored as text, so callers pass a plain
    // int for numbers.
    const bool zahl = wert.typeId() == QMetaType::Int;
    const bool datum = wert.typeId() == QMetaType::QDate;
    // A date is bound as the start of its day, since the column takes a date with a time.
    const db::Params p{{QStringLiteral("k"), kategorie},
                       {QStringLiteral("n"), u(name)},
                       {QStringLiteral("t"), zahl ? 1 : datum ? 4 : 0},
                       {QStringLiteral("v"), datum ? QVariant(wert.toDate().startOfDay()) : wert}};
    // A column name cannot be a bound parameter, hence three statements that share the same
    // parameters. TYP has to name the column that was filled: 1 for VI, 4 for VDT, 0 for VS.
    if (zahl)
        c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VI) VALUES (:k, :n, :t, :v)"), p);
    else if (datum)
        c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VDT) VALUES (:k, :n, :t, :v)"), p);
    else
        c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES (:k, :n, :t, :v)"), p);
}

// The school record as the settings table keeps it.
void schuldatenSchreiben(db::Connection &c, const QString &schuljahr, int halbjahr)
{
    // Each value goes through einstellung, which replaces a row of the same category and name, so
    // writing into a table that already has these settings leaves one row for each.
    const QString schule = QStringLiteral("Schule");
    einstellung(c, schule, "Schuljahr", schuljahr);
    einstellung(c, schule, "Halbjahr", halbjahr);
    // Name and text in pairs, all stored as strings. That includes the school number and the
    // postcode, which are digits but not quantities.
    const char *const texte[][2] = {{"Schulnummer", "12345"},
                                    {"Schulname1", "Grundschule am Lindenhof"},
                                    {"Schulname2", "Offene Ganztagsschule"},
                                    {"Schulname3", "Musterstadt"},
                                    {"Strasse", "Lindenstraße 12"},
                                    {"PLZ", "31134"},
                                    {"Ort", "Musterstadt"},
                                    {"Telefon", "05121 123450"},
                                    {"Fax", "05121 123459"},
                                    {"EMail", "sekretariat@gs-lindenhof.example"},
                                    {"Internet", "www.gs-lindenhof.example"},
                                    {"Schulträger", "Stadt Musterstadt"},
                                    {"Bundesland", "NI"},
                                    {"Landkreis", "Landkreis Musterland"},
                                    {"Aufsichtsbehörde", "Regionales Landesamt für Schule und Bildung"},
                                    {"Schulformen", "GS"},
                                    {"Gruppenbezeichnung", "Klasse"},
                                    {"LeitungName", "Dr. Ute Sommer"},
                                    {"LeitungUnterschrift", "Schulleiterin"},
                                    {"BriefkopfZ1", "Grundschule am Lindenhof"},
                                    {"BriefkopfZ2", "Lindenstraße 12 · 31134 Musterstadt"},
                                    {"BriefkopfZ3", "Telefon 05121 123450 · sekretariat@gs-lindenhof.example"},
                                    {"BriefAdresszeile", "Grundschule am Lindenhof · Lindenstraße 12 · 31134 Musterstadt"},
                                    {"BriefUnterschrift", "Dr. Ute Sommer, Schulleiterin"}};
    for (const auto &t : texte)
        einstellung(c, schule, t[0], u(t[1]));
    // The levels are passed as int and so land in the number column; they must span the levels 1
    // to 4 that FillMusterschule hands out to its classes.
    einstellung(c, schule, "StufeVon", 1);
    einstellung(c, schule, "StufeBis", 4);
    einstellung(c, QStringLiteral("ZEUGNIS"), "UnterschriftSL", QStringLiteral("Schulleiterin"));
    // The recommendation of the fourth level: the schools that take the pupils and the
    // dates of the year's steps, which the letters to the parents print.
    const int start = SchuljahrStartYear(schuljahr);
    // Gives text, not a QDate, so einstellung files these dates in the string column. Returning
    // the QDate itself would move them to the date column.
    const auto datum = [](int jahr, int monat, int tag) { return QDate(jahr, monat, tag).toString(QStringLiteral("dd.MM.yyyy")); };
    // All dates fall in the calendar year after the school year's start: for a year that begins in
    // 2024, the half-year issue is 29.01.2025 and the registration 18.06.2025.
    const QString sle[][2] = {{QStringLiteral("SLESchuleHS"), QStringLiteral("Hauptschule Musterstadt-Nord")},
                              {QStringLiteral("SLESchuleRS"), QStringLiteral("Realschule am Wall")},
                              {QStringLiteral("SLESchuleGY"), QStringLiteral("Gymnasium am Park")},
                              {QStringLiteral("SLESchuleGE"), QStringLiteral("IGS Musterstadt")},
                              {QStringLiteral("SLEDatumHJAusgabe"), datum(start + 1, 1, 29)},
                              {QStringLiteral("SLEDatumHJRueckgabe"), datum(start + 1, 2, 12)},
                              {QStringLiteral("SLEDatumEMKonferenz"), datum(start + 1, 5, 20)},
                              {QStringLiteral("SLEDatumEMAusgabe"), datum(start + 1, 5, 28)},
                              {QStringLiteral("SLEDatumASAusgabe"), datum(start + 1, 5, 28)},
                              {QStringLiteral("SLEDatumASAnmeldung"), datum(start + 1, 6, 18)},
                              {QStringLiteral("SLEDatumASRueckgabe"), datum(start + 1, 6, 11)}};
    // einstellung wants a const char pointer. The temporary byte array behind constData() lives
    // until the end of the call, which is long enough.
    for (const auto &[name, wert] : sle)
        einstellung(c, QStringLiteral("SLE"), name.toUtf8().constData(), wert);
    // The reasons of absence the absence entry offers, with the codes lists turn into words.
    const char *const gruende[][2] = {{"K", "krank"}, {"U", "beurlaubt"}, {"S", "sonstiges"}};
    // These rows fill more columns than einstellung writes, so they have their own INSERT.
    // Clearing the whole category first also removes reasons that are not in the list above and
    // keeps the three from appearing twice.
    c.exec(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = 'FEHLGRUND'"));
    // The index is stored as POS, so the order of the list is the order of the reasons, from 0.
    for (int i = 0; i < int(std::size(gruende)); ++i)
        c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, Aktiv, Statistik, POS) "
                              "VALUES ('FEHLGRUND', :n, :v, :a, 0, :p)"),
               {{QStringLiteral("n"), u(gruende[i][0])}, {QStringLiteral("v"), u(gruende[i][1])}, {QStringLiteral("a"), true},
                {QStringLiteral("p"), i}});
}

// The dates of a half-year: first and last school day, conference, issue, when lessons
// start again and the parents' day.
void halbjahrTermineSchreiben(db::Connection &c, const QString &schuljahr, int halbjahr)
{
    // Every date below is counted from this year, and most belong to the calendar year after it.
    // Only the first half-year's first day lies in the start year itself.
    const int start = SchuljahrStartYear(schuljahr);
    const bool erstes = halbjahr == 1;
    // The two halves meet without a gap: the first runs from 1 August to 31 January, the second
    // from 1 February to 15 July.
    const QDate von = erstes ? QDate(start, 8, 1) : QDate(start + 1, 2, 1);
    const QDate bis = erstes ? QDate(start + 1, 1, 31) : QDate(start + 1, 7, 15);
    const QDate ausgabe = erstes ? QDate(start + 1, 1, 29) : QDate(start + 1, 7, 7);
    // For the second half-year the restart and the parents' day come after the summer, so they
    // already lie in the next school year, though they are filed under this one.
    const QDate wieder = erstes ? QDate(start + 1, 2, 8) : QDate(start + 1, 8, 19);
    const QDate sprechtag = erstes ? QDate(start + 1, 2, 18) : QDate(start + 1, 9, 10);
    // The category of these settings: the school year with its slash turned into a dash, then the
    // half-year. A year written 2024/25 would give "2024-25-1" for its first half.
    QString jahr = schuljahr;
    jahr.replace(QLatin1Char('/'), QLatin1Char('-'));
    jahr += QLatin1Char('-') + QString::number(halbjahr);
    einstellung(c, jahr, "ErsterSchultag-HJ", von);
    einstellung(c, jahr, "LetzterSchultag-HJ", bis);
    // Two weeks before the issue: 15 January for an issue on the 29th, 23 June for one on 7 July.
    einstellung(c, jahr, "Zeugniskonferenz", ausgabe.addDays(-14));
    einstellung(c, jahr, "Zeugnisausgabe", ausgabe);
    // Written as text, as is the parents' day below, while the four entries above are passed as
    // real dates and go to the date column.
    einstellung(c, jahr, "Unterrichtsbeginn", wieder.toString(QStringLiteral("dd.MM.yyyy")));
    einstellung(c, jahr, "Elternsprechtag", sprechtag.toString(QStringLiteral("dd.MM.yyyy")));
}

// Conduct and remarks of one pupil and half-year as grade-collection entries, which a
// report card takes into "Text_Arbeitsverhalten", "Text_Sozialverhalten" and "Text_Bemerkungen".
// chor: the pupil sang in the choir that half-year.
void zeugnistexte(db::Connection &c, qint64 id, int sj, int hj, int n, const QString &vorname, bool w, bool chor,
                  const QDateTime &datum)
{
    // The steps count from 1, so every lookup in the sentence lists subtracts 1. For n = 3 the
    // work step is entry 3, a 3, and the social step is entry 8, a 4. The shift by 5 keeps the two
    // from being the same entry, and n includes the half-year, so a pupil's conduct changes over
    // time.
    const int av = kVerhaltenVerteilung[n % int(std::size(kVerhaltenVerteilung))];
    const int sv = kVerhaltenVerteilung[(n + 5) % int(std::size(kVerhaltenVerteilung))];
    // Carries its own spaces on both sides, so the parts join to "Das Arbeitsverhalten von Mia
    // entspricht den Erwartungen. Mia arbeitet ...".
    const QString von = QStringLiteral(" von ") + vorname + QLatin1Char(' ');
    QList<std::pair<QString, QString>> texte{
        {QStringLiteral("Arbeitsverhalten"), QStringLiteral("Das Arbeitsverhalten") + von + u(kVerhaltenStufe[av - 1]) +
                                                 QStringLiteral(". ") + fuerSchueler(kArbeitsverhaltenZusatz[av - 1], vorname, w)},
        {QStringLiteral("Sozialverhalten"), QStringLiteral("Das Sozialverhalten") + von + u(kVerhaltenStufe[sv - 1]) +
                                                QStringLiteral(". ") + fuerSchueler(kSozialverhaltenZusatz[sv - 1], vorname, w)}};
    // A choir singer gets the choir remark and no other, so there is at most one remarks entry per
    // pupil and half-year. Of the rest, every third value of n gets one: n = 3 picks entry 1, n =
    // 6 entry 0, n = 4 none.
    if (chor)
        texte.append({QStringLiteral("Bemerkungen"), fuerSchueler(kChorBemerkung, vorname, w)});
    else if (n % 3 == 0)
        texte.append({QStringLiteral("Bemerkungen"), fuerSchueler(kBemerkungen[n / 3 % int(std::size(kBemerkungen))], vorname, w)});
    // as_const keeps the loop from detaching the list. The entry's code serves as subject code and
    // subject name alike, and the text is stored as UTF-8 bytes with 0 as the numeric grade.
    for (const auto &[kz, text] : std::as_const(texte))
        c.exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ, FachName, Note_I, Text, Art, Wertung, Datum) "
                              "VALUES (:sj, :hj, :id, :kz, :kz, 0, :text, 1, 1, :datum)"),
               {{QStringLiteral("sj"), sj},
                {QStringLiteral("hj"), hj},
                {QStringLiteral("id"), id},
                {QStringLiteral("kz"), kz},
                {QStringLiteral("text"), text.toUtf8()},
                {QStringLiteral("datum"), datum}});
}

// What a school enters during the year besides grades: the recommendations of
// the last primary level (Schüler>Empfehlung), working and remedial groups and
// all-day offers with their pupils, a pupil not moved up and a note, so the
// recommendation lists, participant lists and the documents have something to show.
void jahresdatenSchreiben(db::Connection &c, const QString &schuljahr)
{
    // Read with a literal 6 at two neighbouring positions, one for the recommendation and the next
    // for the parents' wish. No two neighbours are equal, the last and the first included, so wish
    // and recommendation differ for every pupil.
    const char *const empfehlung[] = {"GY", "RS", "IGS", "GY", "HS", "RS"};
    // The school the parents chose for the form they wish, which then takes the child.
    const auto schuleFuer = [](const QString &form, int i) {
        // The two schools of this form take turns by the parity of i. The other forms have one
        // school each and ignore i.
        if (form == u"GY")
            return i % 2 ? QStringLiteral("Goethe-Gymnasium Hildesheim") : QStringLiteral("Gymnasium am Park");
        if (form == u"RS")
            return QStringLiteral("Realschule am Wall");
        if (form == u"HS")
            return QStringLiteral("Hauptschule Musterstadt-Nord");
        // Reached by "IGS", the one form of the table not tested above. A new form added to the
        // table would also end up here unless it gets its own branch, and the same goes for
        // begruendung.
        return QStringLiteral("IGS Musterstadt");
    };
    // What the conference wrote down for its recommendation.
    const auto begruendung = [](const QString &form) {
        // The branches return UTF-8 literals, which the caller converts with u() and stores as
        // bytes.
        if (form == u"GY")
            return "Erfasst neue Inhalte schnell, arbeitet selbstständig und ausdauernd.";
        if (form == u"RS")
            return "Arbeitet sorgfältig und zuverlässig, braucht bei neuen Aufgaben gelegentlich Hilfe.";
        if (form == u"HS")
            return "Lernt am besten an praktischen Aufgaben und mit klarer Anleitung.";
        return "Zeigt in den Fächern unterschiedliche Stärken und profitiert von längerem gemeinsamen Lernen.";
    };
    const int start = SchuljahrStartYear(schuljahr);
    // The IDs are gathered before the updates begin, so the loop that changes the table does not
    // depend on a half-read query. Sorting makes i, and with it every value below, repeatable.
    db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE Stufe = 4 ORDER BY ID"));
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    // The first pupil, i = 0, is recommended for "GY" while the parents wish "RS", so the school
    // is the Realschule. The appointments start at 14:00 and follow every 15 minutes, on 10
    // February for even i and 11 February for odd, so the second pupil has 14:15 on the 11th.
    for (int i = 0; i < ids.size(); ++i)
        c.exec(QStringLiteral("UPDATE Schueler SET SchulempfehlungSJ=:SJ, Schulempfehlung=:E, SchulempfehlungTR=:E, "
                              "SchulempfehlungEW=:W, SchulempfehlungEWSchule=:WS, SchulempfehlungAM=:W, "
                              "Abgangschule=:WS, SchulempfehlungEGDatum=:D, SchulempfehlungEGZeit=:Z, "
                              "SchulempfehlungTRDatum=:TD, SchulempfehlungEWDatum=:WD, SchulempfehlungDatum=:ED, "
                              "SchulempfehlungBericht=:B WHERE ID=:ID"),
               {{QStringLiteral("SJ"), schuljahr},
                {QStringLiteral("E"), QLatin1String(empfehlung[i % 6])},
                {QStringLiteral("W"), QLatin1String(empfehlung[(i + 1) % 6])},
                {QStringLiteral("WS"), schuleFuer(QLatin1String(empfehlung[(i + 1) % 6]), i)},
                {QStringLiteral("D"), QDate(start + 1, 2, 10 + i % 2)},
                {QStringLiteral("TD"), QDate(start + 1, 1, 15)},
                {QStringLiteral("WD"), QDate(start + 1, 3, 1 + i % 5)},
                {QStringLiteral("ED"), QDate(start + 1, 5, 20)},
                {QStringLiteral("Z"), QTime(14, 0).addSecs(900 * i)},
                {QStringLiteral("B"), u(begruendung(QLatin1String(empfehlung[i % 6]))).toUtf8()},
                {QStringLiteral("ID"), ids.at(i)}});
    // The codes CH, FB, LRS and HA are what the pupils' rows receive in the next loop, so a
    // changed code must be changed there and in the choir group of FillMusterschule as well. The
    // names may hold umlauts and are read as UTF-8.
    for (const auto &[kategorie, code, name] :
         {std::tuple{"AG", "CH", "Chor"}, std::tuple{"AG", "FB", "Fußball"}, std::tuple{"FU", "LRS", "Lese-Rechtschreib-Förderung"},
          std::tuple{"GTA", "HA", "Hausaufgabenbetreuung"}})
        c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, POS) VALUES (:K, :N, :V, 1)"),
               {{QStringLiteral("K"), QLatin1String(kategorie)}, {QStringLiteral("N"), QLatin1String(code)},
                {QStringLiteral("V"), QString::fromUtf8(name)}});
    // The older pupils choose: half sing, half play football; a few get remedial lessons
    // in reading and spelling; two in three stay for the homework club.
    QList<qint64> aeltere;
    // The sorting by ID is essential here: position i must equal the count FillMusterschule kept
    // in aeltere when it inserted the pupils.
    for (db::Rows r = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE Stufe >= 3 ORDER BY ID")); r.next();)
        aeltere << r.value(0).toLongLong();
    // Pupil 0 sings and has no further entry; pupil 1 plays football, has remedial lessons and
    // stays for homework. Remedial lessons fall on i = 1, 5, 9 and so on, which are odd, so those
    // pupils are all football players. Where nothing applies, an empty variant is bound.
    for (int i = 0; i < aeltere.size(); ++i)
        c.exec(QStringLiteral("UPDATE Schueler SET AG=:AG, FU=:FU, Ganztagsangebote=:GTA WHERE ID=:ID"),
               {{QStringLiteral("AG"), singtImChor(i) ? QStringLiteral("CH") : QStringLiteral("FB")},
                {QStringLiteral("FU"), i % 4 == 1 ? QVariant(QStringLiteral("LRS")) : QVariant()},
                {QStringLiteral("GTA"), i % 3 ? QVariant(QStringLiteral("HA")) : QVariant()},
                {QStringLiteral("ID"), aeltere.at(i)}});
    // With fewer than four classes there is no pupil of level 4, and first() below needs a list
    // that is not empty.
    if (ids.isEmpty())
        return;
    c.exec(QStringLiteral("UPDATE Schueler SET NV=:NV WHERE ID=:ID"), {{QStringLiteral("NV"), true}, {QStringLiteral("ID"), ids.first()}});
    c.exec(QStringLiteral("INSERT INTO Dokumente (PID, Kategorie, Typ, Bezeichnung, Daten, DatumE) "
                          "VALUES (:P, 'Notiz', 'NOTIZ', 'Elterngespräch', :D, :E)"),
           {{QStringLiteral("P"), ids.first()}, {QStringLiteral("D"), QStringLiteral("Gespräch über das Lernen.").toUtf8()},
            {QStringLiteral("E"), os::Clock::today()}});
}

}  // namespace

// Expects an open connection, and g sets the size and how much detail is written. Zeugnistexte is
// the widest switch: it adds verbal texts, conduct, competence tables, absence sums and the year's
// data, and changes who is in the choir group.
void FillMusterschule(db::Connection &c, const TMusterschuleGroesse &g)
{
    // Done before the transaction opens, so the tables are not part of what the commit at the end
    // makes permanent.
    for (const db::TableDef &t : AllTableDefinitions())
        db::createTable(c, t);
    // The reference day for school year, birthdays, cards and absences. Passing a valid Stichtag
    // makes those dates independent of the day the program runs.
    const QDate today = g.Stichtag.isValid() ? g.Stichtag : os::Clock::today();
    db::Transaction tx(c);
    const auto [aktuellesSchuljahr, aktuellesHalbjahr] = SchuljahrHalbjahrOf(today);
    schuldatenSchreiben(c, aktuellesSchuljahr, aktuellesHalbjahr);
    const int startJahr = SchuljahrStartYear(aktuellesSchuljahr);
    // Each step goes back six months, so h = 0 is the current half-year. The pupil loops below
    // step the same way, and their cards therefore fall into half-years whose dates were written
    // here.
    for (int h = 0; h < g.Halbjahre; ++h) {
        const auto [schuljahr, halbjahr] = SchuljahrHalbjahrOf(today.addMonths(-6 * h));
        halbjahrTermineSchreiben(c, schuljahr, halbjahr);
    }
    for (int i = 0; i < kFaecherAnzahl; ++i)
        c.exec(QStringLiteral("INSERT INTO Faecher (Nummer, Name, Bezeichnung, Gruppe, MNotenfeld, MTextfeld, POS, Aktiv) "
                              "VALUES (:n, :kz, :b, 'PF', 1, 0, :n, 1)"),
               {{QStringLiteral("n"), i + 1}, {QStringLiteral("kz"), u(kFaecher[i][0])}, {QStringLiteral("b"), u(kFaecher[i][1])}});
    // The returned ID links the members to the group further down.
    const qint64 gruppe = c.insert(QStringLiteral("INSERT INTO PGruppen (KZ, Bezeichnung, Kategorie, JJ, M, NProgramm, Status) "
                                                  "VALUES ('CH', 'Chor', 'AG', :jj, 0, 0, 0)"),
                                   {{QStringLiteral("jj"), today.year()}});
    // The marker is 14 bytes long, so the filler tops it up to the size asked for: 1000 gives 986
    // filler bytes. With less than 14 the marker remains alone. It is built once and bound to
    // every card.
    const QByteArray dokument = QByteArray("<!KV-Dokument>").append(QByteArray(qMax(0, g.Zeugnisbytes - 14), 'x'));
    // Counts over all classes without starting again; names, birthday, religion, grades and
    // absences all derive from it.
    int nr = 0;
    int aeltere = 0; // pupils of levels 3 and 4 so far, in the order of their IDs
    for (int k = 0; k < g.Klassen; ++k) {
        // The levels repeat every four classes, so four classes are needed before each level has
        // one.
        const int stufe = 1 + k % 4;
        // The letter advances after every four classes: class 5 is "2b". After 4 * 26 = 104
        // classes the letters are used up and a number is added, so class 104 is "1a1", not a
        // second "1a". The level stays one digit, which klasse.mid(1) below depends on.
        const QString klasse = QString::number(stufe) + QChar(u'a' + k / 4 % 26) + (k >= 104 ? QString::number(k / 104) : QString());
        const auto &lehrer = kKlassenlehrer[k % int(std::size(kKlassenlehrer))];
        for (int i = 0; i < g.SchuelerJeKlasse; ++i, ++nr) {
            // Even numbers are girls and odd ones boys. The first name uses nr / 2, since each
            // list serves only every second pupil: 0 is Emma, 1 is Ben, 2 is Mia.
            const bool w = nr % 2 == 0;
            // The && also guards the count: aeltere moves on only for levels 3 and 4. Swapping the
            // two sides would count every pupil and break the match with jahresdatenSchreiben.
            const bool chor = stufe >= 3 && singtImChor(aeltere++);
            const QString vorname = u(w ? kVornamenW[nr / 2 % 12] : kVornamenM[nr / 2 % 12]);
            // The number keeps surnames unique: pupil 24 is "Müller1" and pupil 50 is
            // "Schneider2".
            const QString name = u(kNamen[nr % 24]) + (nr >= 24 ? QString::number(nr / 24) : QString());
            // The day stays between 1 and 28, so it exists in every month. Pupil 30 in level 2,
            // with a reference day in 2025, is born on 3 July 2017.
            const QDate geburt(today.year() - 6 - stufe, 1 + nr % 12, 1 + nr % 28);
            // A pupil in level 3 during the year that starts in 2024 began school in 2022. The
            // absences below use this as their earliest limit.
            const int einschuljahr = startJahr - stufe + 1;
            const char *const religion = kReligion[nr % int(std::size(kReligion))];
            // The new ID ties cards, grades, absences and membership to the pupil. Both parents
            // take the pupil's surname, and their first names come from the same lists at shifted
            // positions.
            const qint64 id = c.insert(
                QStringLiteral("INSERT INTO Schueler (GUID, SNR, M, MLock, Status, Name, Vorname, Rufname, Geschlecht, Geburtsdatum, "
                               "Geburtsort, Staat, Religion, Religionsunterricht, Strasse, PLZ, Ort, Telefon, Schulform, Stufe, Klasse, "
                               "Klassenlehrer, Fremdsprachen, Einschuljahr, Einschuldatum, NV, MIK, MHBG, MSprachlernklasse, MFahrschueler, "
                               "EB1Anrede, EB1Name, EB1Vorname, EB2Anrede, EB2Name, EB2Vorname) VALUES (:guid, :snr, 0, 0, 0, "
                               ":name, :vorname, :vorname, :g, :geburt, :gort, 'DE', :rel, :rel, :strasse, '31134', 'Musterstadt', "
                               ":tel, 'GS', :stufe, :klasse, :kl, :fs, :ejahr, :edatum, 0, 0, 0, 0, 0, 'Frau', :name, :eb1, 'Herr', "
                               ":name, :eb2)"),
                {{QStringLiteral("guid"), guid()},
                 {QStringLiteral("snr"), nr + 1},
                 {QStringLiteral("name"), name},
                 {QStringLiteral("vorname"), vorname},
                 {QStringLiteral("g"), w ? QStringLiteral("W") : QStringLiteral("M")},
                 {QStringLiteral("geburt"), geburt},
                 {QStringLiteral("gort"), u(kOrte[nr % int(std::size(kOrte))])},
                 {QStringLiteral("rel"), u(religion)},
                 {QStringLiteral("strasse"), QStringLiteral("Schulweg %1").arg(nr + 1)},
                 {QStringLiteral("tel"), QStringLiteral("05121 %1").arg(40000 + nr * 37)},
                 {QStringLiteral("stufe"), stufe},
                 {QStringLiteral("klasse"), klasse},
                 {QStringLiteral("kl"), u(lehrer.name)},
                 {QStringLiteral("fs"), stufe >= 3 ? QStringLiteral("EN") : QString()},
                 {QStringLiteral("ejahr"), einschuljahr},
                 {QStringLiteral("edatum"), QDate(einschuljahr, 8, 1)},
                 {QStringLiteral("eb1"), u(kVornamenW[(nr + 5) % 12])},
                 {QStringLiteral("eb2"), u(kVornamenM[(nr + 7) % 12])}});
            // Moves back together with h; both must advance in the loop header, since h feeds the
            // grades and the day decides the school year.
            QDate halbjahrTag = today;
            for (int h = 0; h < g.Halbjahre; ++h, halbjahrTag = halbjahrTag.addMonths(-6)) {
                const auto [schuljahr, halbjahr] = SchuljahrHalbjahrOf(halbjahrTag);
                // The level and class the pupil was in then; nothing before the first school year
                // unless the whole history is asked for.
                const int stufeDamals = qMax(1, stufe - (startJahr - SchuljahrStartYear(schuljahr)));
                // Breaking rather than skipping is enough, because earlier half-years only lower
                // the level further. A pupil in level 2 was in level 1 a year before and gets 0
                // two years before, which ends the cards. With GanzeHistorie the loop goes on and
                // the level is held at 1.
                if (stufe - (startJahr - SchuljahrStartYear(schuljahr)) < 1 && !g.GanzeHistorie)
                    break;
                // Only the digit changes: a pupil now in "3b" was in "2b" the year before.
                const QString klasseDamals = QString::number(stufeDamals) + klasse.mid(1);
                c.exec(QStringLiteral("INSERT INTO Zeugnisse (GUID, M, MChecked, MDruck, MLock, Status, SchuelerID, SNR, SchuelerNr, Name, Vorname, "
                                      "Geschlecht, Geburtsdatum, Schuljahr, SJ, Halbjahr, Bundesland, Schulform, Stufe, Klasse, Formular, "
                                      "Formulartyp, Zeugnisdaten, NV, OK) VALUES (:guid, 0, 0, 0, 0, 0, :id, :snr, :snrtext, :name, :vorname, :g, "
                                      ":geburt, :sj, :jahr, :hj, 'NI', 'GS', :stufe, :klasse, :formular, 'KVZ', :doc, 0, 0)"),
                       {{QStringLiteral("guid"), guid()},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("snr"), nr + 1},
                        {QStringLiteral("snrtext"), QString::number(nr + 1)},
                        {QStringLiteral("jahr"), schuljahr.left(4).toInt()},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("vorname"), vorname},
                        {QStringLiteral("g"), w ? QStringLiteral("W") : QStringLiteral("M")},
                        {QStringLiteral("geburt"), geburt},
                        {QStringLiteral("sj"), schuljahr},
                        {QStringLiteral("hj"), halbjahr},
                        {QStringLiteral("stufe"), stufeDamals},
                        {QStringLiteral("klasse"), klasseDamals},
                        {QStringLiteral("formular"), QStringLiteral("Zeugnis Klasse %1").arg(stufeDamals)},
                        {QStringLiteral("doc"), dokument}});
                // Asking for more grades than there are subjects gives one for each subject and no
                // more.
                for (int n = 0; n < qMin(g.NotenJeHalbjahr, kFaecherAnzahl); ++n) {
                    const QString kz = u(kFaecher[n][0]);
                    // Not taught: the card says so instead of a grade.
                    const bool ohneNote = kz == u"RE" && !hatReligionsnote(religion);
                    // The first two levels get words, not grades, in the subjects a verbal card assesses.
                    QString text;
                    // Only "DE", "MA" and "SU" have texts; for other subjects text stays empty and
                    // a grade follows. Pupil 3 in level 1 with h = 0 reads in mathematics "im
                    // Zahlenraum bis 20 überwiegend sicher" and solves problems "sicher", just as
                    // the boxes of that table are ticked.
                    if (g.Zeugnistexte && stufeDamals <= 2)
                        for (const auto &t : kTexte)
                            if (kz == QLatin1String(t[0]))
                                text = fuerSchueler(t[1], vorname, w)
                                           .replace(QStringLiteral("%5"), sicherheit(nr, 0, h, kz == u"DE"))
                                           .replace(QStringLiteral("%6"), sicherheit(nr, 1, h, false))
                                           .replace(QStringLiteral("%7"), stufeDamals == 1 ? QStringLiteral("20")
                                                                                           : QStringLiteral("100"));
                    // Three outcomes: a grade, "---" for religion that is not taught, or an empty
                    // grade beside a verbal text. Note_I is 0 in the last two.
                    const bool note = text.isEmpty() && !ohneNote;
                    // The grade runs from 1 to 5: pupil 3 in subject 1 with h = 0 gets 1 + 4 % 5 =
                    // 5. Note and Note_I repeat the same formula and must change together. The
                    // date lies one week earlier for each further subject.
                    c.exec(QStringLiteral("INSERT INTO Notensammlung (Nummer, SJ, HJ, SchuelerID, FachKZ, FachName, Note, Note_I, Text, "
                                          "Art, Wertung, Datum) VALUES (:n, :sj, :hj, :id, :kz, :fach, :note, :notei, :text, 1, 1, :datum)"),
                           {{QStringLiteral("n"), n + 1},
                            {QStringLiteral("sj"), schuljahr.left(4).toInt()},
                            {QStringLiteral("hj"), halbjahr},
                            {QStringLiteral("id"), id},
                            {QStringLiteral("kz"), kz},
                            {QStringLiteral("fach"), u(kFaecher[n][1])},
                            {QStringLiteral("note"), note ? QString::number(1 + (nr + n + h) % 5) : ohneNote ? QStringLiteral("---") : QString()},
                            {QStringLiteral("notei"), note ? 1 + (nr + n + h) % 5 : 0},
                            {QStringLiteral("text"), text.isEmpty() ? QVariant() : QVariant(text.toUtf8())},
                            {QStringLiteral("datum"), QDateTime(halbjahrTag.addDays(-n * 7), QTime(8, 0))}});
                }
                // The level of that time is checked too, so a pupil now in the choir has no choir
                // remark on cards from the first two levels. nr + h shifts the conduct from one
                // half-year to the next.
                if (g.Zeugnistexte)
                    zeugnistexte(c, id, schuljahr.left(4).toInt(), halbjahr, nr + h, vorname, w, chor && stufeDamals >= 3,
                                 QDateTime(halbjahrTag, QTime(8, 0)));
                // The competence tables of the verbal cards: one box ticked per row.
                if (g.Zeugnistexte && stufeDamals <= 2)
                    for (const char *tabelle : kKompetenztabellen) {
                        // Nine states, row after row. Pupil 3 with h = 0 gives
                        // "0,X,0,X,0,0,X,0,0": the second box in the first row and the first box
                        // in the other two.
                        QStringList zustaende;
                        for (int zeile = 0; zeile < 3; ++zeile)
                            for (int spalte = 0; spalte < 3; ++spalte)
                                zustaende << (spalte == angekreuzt(nr, zeile, h) ? QStringLiteral("X") : QStringLiteral("0"));
                        c.exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ, FachName, Note_I, Text, Art, "
                                              "Wertung, Datum) VALUES (:sj, :hj, :id, :kz, :kz, 0, :text, 1, 1, :datum)"),
                               {{QStringLiteral("sj"), schuljahr.left(4).toInt()},
                                {QStringLiteral("hj"), halbjahr},
                                {QStringLiteral("id"), id},
                                {QStringLiteral("kz"), u(tabelle)},
                                {QStringLiteral("text"), zustaende.join(QLatin1Char(',')).toUtf8()},
                                {QStringLiteral("datum"), QDateTime(halbjahrTag, QTime(8, 0))}});
                    }
            }
            // The || binds tighter than the ?:, so either switch spreads the absences over all
            // half-years. Without them only the current one gets any, and even with Halbjahre at 0
            // there is one round.
            const int fehlHalbjahre = g.FehltageJedesHalbjahr || g.Zeugnistexte ? qMax(1, g.Halbjahre) : 1;
            QDate fehlTag = today;
            for (int h = 0; h < fehlHalbjahre; ++h, fehlTag = fehlTag.addMonths(-6)) {
                // Absences stop at the first day of school, and earlier rounds would lie even
                // further back, so the loop can end.
                if (fehlTag < QDate(einschuljahr, 8, 1) && !g.GanzeHistorie)
                    break;
                // Start again at 0 in each round, since the sums below belong to one half-year.
                int entschuldigt = 0, unentschuldigt = 0;
                for (int f = 0; f < g.FehltageJeSchueler; ++f) {
                    // Now and then a day without excuse in the sample school.
                    const bool ohne = g.Zeugnistexte && (nr + f + h) % 7 == 3;
                    (ohne ? unentschuldigt : entschuldigt) += 1;
                    // The days lie 11 apart and shift by up to four days between pupils: pupil 2
                    // with f = 1 is 3 + 11 + 2 = 16 days before fehlTag, then moved off a weekend.
                    // Each row is one full day, either excused or not.
                    c.exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, VSP_UE, "
                                          "Grund_K, Grund_T) VALUES (:id, :d, :e, :ue, 0, 0, 0, 0, :k, :t)"),
                           {{QStringLiteral("id"), id},
                            {QStringLiteral("d"), schultag(fehlTag.addDays(-3 - f * 11 - nr % 5))},
                            {QStringLiteral("e"), ohne ? 0 : 1},
                            {QStringLiteral("ue"), ohne ? 1 : 0},
                            {QStringLiteral("k"), ohne ? QStringLiteral("S") : QStringLiteral("K")},
                            {QStringLiteral("t"), ohne ? QStringLiteral("ohne Entschuldigung") : QStringLiteral("Krankheit")}});
                }
                // The sums of the half-year, as the absence transfer writes them, so every card shows them.
                if (g.Zeugnistexte && h < g.Halbjahre) {
                    const auto [schuljahr, halbjahr] = SchuljahrHalbjahrOf(fehlTag);
                    // FTG holds all days missed and FTGUE the unexcused part of them, so five days
                    // with one unexcused are stored as 5 and 1, not as 4 and 1.
                    const QString e = QString::number(entschuldigt + unentschuldigt), ue = QString::number(unentschuldigt);
                    for (const auto &[kz, wert] : {std::pair{QStringLiteral("FTG"), e}, std::pair{QStringLiteral("FTGUE"), ue}})
                        c.exec(QStringLiteral("INSERT INTO Notensammlung (SJ, HJ, SchuelerID, FachKZ, FachName, Note, Note_I, Art, Wertung, "
                                              "Datum) VALUES (:sj, :hj, :id, :kz, :kz, :note, :notei, 1, 1, :datum)"),
                               {{QStringLiteral("sj"), schuljahr.left(4).toInt()},
                                {QStringLiteral("hj"), halbjahr},
                                {QStringLiteral("id"), id},
                                {QStringLiteral("kz"), kz},
                                {QStringLiteral("note"), wert},
                                {QStringLiteral("notei"), wert.toInt()},
                                {QStringLiteral("datum"), QDateTime(fehlTag, QTime(8, 0))}});
                }
            }
            // With the year's data the choir is the pupils of its working group.
            if (g.Zeugnistexte ? chor : nr % 7 == 0)
                c.exec(QStringLiteral("INSERT INTO PGruppen_MB (GID, PID) VALUES (:g, :p)"),
                       {{QStringLiteral("g"), gruppe}, {QStringLiteral("p"), id}});
        }
    }
    // Has to follow the pupil loop, because it updates rows found by level, and to precede the
    // commit, so that pupils and their year's data are kept together.
    if (g.Zeugnistexte)
        jahresdatenSchreiben(c, aktuellesSchuljahr);
    tx.commit();
}
