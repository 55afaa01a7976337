// The statements of the lists: pure functions of the selection, so that every
// list's rows can be checked on both engines without a window.

#include "lists/FormularPrint.h"

#include "platform/db/Dialect.h"

#include <algorithm>

namespace {

// Builds the SELECT text of each list line by line in a TListQuery, in the order SQL needs its
// clauses, and stores beside it the values the text may name. Helpers add shared pieces such as
// the class rule, the absence period or the group joins. Values are put in whether or not their
// condition was written, because params() later keeps those whose name occurs in the text.
// sql(dialect) rewrites the ORDER BY line, so that clause has to stay a line of its own. Selection
// texts such as "<M>", "<Alle>" and "<AB>" stand in for a class name and choose a different
// condition. Only CountSchuelerAuswahl touches the database.
const QString kAB = QStringLiteral("<AB>");

bool isAlle(const QString &klasse)
{
    // Upper or lower case does not matter here, while the other markers are compared exactly.
    // "<Alle Klassen getrennt>" is a different text and gives false, so callers that accept it
    // test for it themselves.
    return klasse.toUpper() == QLatin1String("<ALLE>");
}

// The class rule of the pupil, not-promoted and report-card lists: the marked
// rows for "<M>", else the class unless it is empty or "<Alle>".
void klassenRegel(TListQuery &q, const QString &Klasse)
{
    // "<M>" has to be tested first, or it would be looked up as the name of a class. The lines
    // begin with AND, so the caller must already have written a WHERE.
    if (Klasse == QLatin1String("<M>"))
        q << QStringLiteral("AND (M = :Mark)");
    else if (!Klasse.isEmpty() && !isAlle(Klasse))
        q << QStringLiteral("AND (Klasse =:Klasse)");
    // Both values go in whichever branch ran. With "<Alle>" the text names neither, and params()
    // drops them both.
    q.values.insert(QStringLiteral("Mark"), true);
    q.values.insert(QStringLiteral("Klasse"), Klasse);
}

// The first entry has no leading comma because it follows the bare SELECT line; the other two
// bring their own. The order of the entries therefore matters, and whatever is added after them
// must start with a comma.
const char *const kFehlzeitenSummen[] = {"SUM(f.FTG_E) AS FTGE, SUM(f.FTG_UE) AS FTGUE",
                                         ",SUM(f.FST_E) AS FSTE, SUM(f.FST_UE) AS FSTUE",
                                         ",SUM(f.VSP_E) AS VSPE, SUM(f.VSP_UE) AS VSPUE"};

void fehlzeitenZeitraum(TListQuery &q, const QDate &Von, const QDate &Bis)
{
    // Starts at FROM, so the column list must be complete before the call. It leaves the WHERE
    // open for further AND lines. BETWEEN includes both the first and the last day.
    q << QStringLiteral("FROM Fehlzeiten f") << QStringLiteral("JOIN Schueler s ON (f.SchuelerID=s.ID)")
      << QStringLiteral("WHERE (f.Datum BETWEEN :ADatum AND :EDatum)");
    q.values.insert(QStringLiteral("ADatum"), Von);
    q.values.insert(QStringLiteral("EDatum"), Bis);
}

// The class filter of the absence lists: the marked pupils, a class, or (for
// one pupil's entries) the pupil.
void fehlzeitenKlasse(TListQuery &q, const QString &Klasse, int SID)
{
    // The class wins over the pupil: SID counts only when the class is empty. An empty class
    // together with a negative SID adds no condition, which gives the whole school.
    if (Klasse == QLatin1String("<M>"))
        q << QStringLiteral("AND (s.M=:Mark)");
    else if (!Klasse.isEmpty())
        q << QStringLiteral("AND s.Klasse=:Klasse");
    else if (SID >= 0)
        q << QStringLiteral("AND f.SchuelerID=:SID");
    q.values.insert(QStringLiteral("Mark"), true);
    q.values.insert(QStringLiteral("Klasse"), Klasse);
    q.values.insert(QStringLiteral("SID"), SID);
}

void fehlzeitenEinzeln(TListQuery &q)
{
    // One row for each absence entry, not a sum. The counts carry the same output names (FTGE to
    // VSPUE) as the totals in kFehlzeitenSummen, and only here is there a date and a reason.
    q << QStringLiteral("SELECT") << QStringLiteral("f.Datum AS Datum, f.Grund_K AS Grund")
      << QStringLiteral(",f.FTG_E AS FTGE, f.FTG_UE AS FTGUE") << QStringLiteral(",f.FST_E AS FSTE, f.FST_UE AS FSTUE")
      << QStringLiteral(",f.VSP_E AS VSPE, f.VSP_UE AS VSPUE")
      << QStringLiteral(",f.SchuelerID, s.Klasse, s.Name, s.Vorname, s.Geschlecht, s.Stufe, s.Schulform");
}

void notensammlungGruppe(TListQuery &q, const QString &Gruppe)
{
    // Without a group the joins must stay out: they are inner joins and would drop every pupil who
    // belongs to no group.
    if (Gruppe.isEmpty())
        return;
    // Has to be called between FROM and WHERE. The caller adds the condition on p.Bezeichnung
    // later, and that condition is valid only when these joins were written.
    q << QStringLiteral("JOIN PGruppen_MB g ON (s.ID=g.PID)") << QStringLiteral("JOIN PGruppen p ON (g.GID=p.ID)");
}

// A class's entries of the grade collection, sought through its pupils (by pupil and
// half-year). Written on the joined pupil row, a planner without statistics reads the
// whole school's half-year by its subject index and sorts the class out afterwards.
QString klassenBedingung()
{
    // The text names :Klasse, so the caller has to put that value in. What counts is the class in
    // the pupil's own row, reached under the alias k so as not to clash with the outer s.
    return QStringLiteral("AND n.SchuelerID IN (SELECT k.ID FROM Schueler k WHERE k.Klasse = :Klasse)");
}

// Whether the statement holds ":name" itself, not only a longer name that begins so.
bool namesParameter(const QString &sql, const QString &name)
{
    // Example: the class list for "<Alle>" holds ":KlasseAB" but not ":Klasse". The search for
    // "Klasse" finds ":Klasse" followed by "A", a name character, goes on, finds nothing more and
    // returns false.
    const QString wanted = QLatin1Char(':') + name;
    auto isNameChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
    };
    // One rejected hit does not settle it, since the short name may still follow further on; the
    // search resumes one character after each hit.
    for (qsizetype at = sql.indexOf(wanted); at >= 0; at = sql.indexOf(wanted, at + 1)) {
        const qsizetype end = at + wanted.size();
        if (end >= sql.size() || !isNameChar(sql.at(end)))
            return true;
    }
    return false;
}

// Turns "<Alle>" into an empty text, so that the grade collection statements need only one test
// for "no filter".
QString ohneAlle(const QString &text)
{
    return isAlle(text) ? QString() : text;
}

} // namespace

QString TListQuery::sql(const db::Dialect &dialect) const
{
    // Works on a copy, so the query itself stays unchanged and can be run with another dialect.
    // Only a line that starts exactly with "ORDER BY " (nine characters, hence mid(9)) is
    // rewritten; a sort written in the middle of a line would keep the engine's default order.
    QStringList out = lines;
    for (QString &line : out)
        if (line.startsWith(QLatin1String("ORDER BY ")))
            line = QStringLiteral("ORDER BY ") + dialect.germanOrderBy(line.mid(9));
    return out.join(QLatin1Char('\n'));
}

db::Params TListQuery::params() const
{
    // This is what lets the builders insert values freely. A value whose name is missing from the
    // text is left out here, so a condition can be added or dropped without touching the inserts.
    const QString text = sql();
    db::Params out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (namesParameter(text, it.key()))
            out.insert(it.key(), it.value());
    return out;
}

TListQuery SqlSchuelerliste(const QString &Klasse)
{
    TListQuery q;
    // The test on ID gives the statement a WHERE in every case, so that the class rule can follow
    // with AND or be left out.
    q << QStringLiteral("SELECT * FROM Schueler") << QStringLiteral("WHERE ID IS Not NULL");
    klassenRegel(q, Klasse);
    q << QStringLiteral("ORDER BY Klasse, Name, Vorname");
    return q;
}

TListQuery SqlSchuelerlisteNV(const QString &Klasse)
{
    TListQuery q;
    // "<AB>" is excluded before the class rule is applied, so choosing "<AB>" as the class yields
    // no rows. In SQL the <> also drops pupils whose class is NULL.
    q << QStringLiteral("SELECT * FROM Schueler") << QStringLiteral("WHERE NV=:MarkNV")
      << QStringLiteral("AND Klasse<>:KlasseAB");
    q.values.insert(QStringLiteral("MarkNV"), true);
    q.values.insert(QStringLiteral("KlasseAB"), kAB);
    klassenRegel(q, Klasse);
    q << QStringLiteral("ORDER BY Klasse, Name, Vorname");
    return q;
}

TListQuery SqlZeugnisliste(const QString &Schuljahr, int Halbjahr, const QString &Klasse, int SID)
{
    TListQuery q;
    q << QStringLiteral("SELECT ID AS ZID, SchuelerID, SchuelerID AS SID, Schuljahr, Halbjahr, Schulform, Stufe, "
                        "Klasse, Ausstellungsdatum")
      << QStringLiteral(", Name, Vorname, Geburtsdatum ") << QStringLiteral("FROM Zeugnisse")
      << QStringLiteral("WHERE ID IS Not NULL");
    // Each filter can be switched off by itself: an empty year, a half-year of 0 or less, a
    // negative SID. With "", 0, "<Alle>" and 7 the list holds all report cards of pupil 7, newest
    // first.
    if (!Schuljahr.isEmpty())
        q << QStringLiteral("AND (Schuljahr =:Schuljahr)");
    if (Halbjahr > 0)
        q << QStringLiteral("AND (Halbjahr =:HJ)");
    // Class and mark are read from the report card, not from the pupil, so a card is found under
    // the class it was issued for.
    klassenRegel(q, Klasse);
    if (SID >= 0)
        q << QStringLiteral("AND (SchuelerID =:SID)");
    q << QStringLiteral("ORDER BY Schuljahr DESC, Halbjahr DESC, Klasse, Name");
    q.values.insert(QStringLiteral("Schuljahr"), Schuljahr);
    q.values.insert(QStringLiteral("HJ"), Halbjahr);
    q.values.insert(QStringLiteral("SID"), SID);
    return q;
}

// The inner join gives one row per report card and repeats the pupil's columns on each. Pupils
// without a report card do not appear. Within a pupil the cards run from oldest to newest, unlike
// the other report card lists.
TListQuery SqlGesamtlisteSchuelerZeugnisse()
{
    TListQuery q;
    // Each card's line names the card's school form, level and class; the pupil's
    // present ones stand apart (S...) for his heading.
    q << QStringLiteral("SELECT s.ID AS SID, s.Name, s.Vorname, s.Geburtsdatum, s.Klasse AS SKlasse, s.Stufe AS "
                        "SStufe, s.Schulform AS SSchulform")
      << QStringLiteral(", z.ID AS ZID, z.SchuelerID, z.Schuljahr, z.Halbjahr, z.Ausstellungsdatum, z.Schulform, "
                        "z.Stufe, z.Klasse")
      << QStringLiteral("FROM Schueler s") << QStringLiteral("JOIN Zeugnisse z ON (s.ID=z.SchuelerID)")
      << QStringLiteral("ORDER BY s.Name, s.Vorname, z.Schuljahr, z.Halbjahr");
    return q;
}

TListQuery SqlAkteneintraege(int PID)
{
    TListQuery q;
    // The pupil's ID under a name of its own: "ID" is the document's.
    q << QStringLiteral("SELECT d.*") << QStringLiteral(", s.ID AS SID, s.Name, s.Vorname, s.Klasse, s.Stufe, s.Schulform")
      << QStringLiteral("FROM Dokumente d") << QStringLiteral("JOIN Schueler s ON (d.PID=s.ID)")
      << QStringLiteral("WHERE d.ID IS NOT NULL");
    // A negative PID gives the documents of all pupils. The value is still put in below, but is
    // not bound then because the text does not name it.
    if (PID >= 0)
        q << QStringLiteral("AND d.PID=:PID");
    q << QStringLiteral("ORDER BY d.DatumE DESC");
    q.values.insert(QStringLiteral("PID"), PID);
    return q;
}

TListQuery SqlFaecherliste()
{
    TListQuery q;
    q << QStringLiteral("SELECT * FROM Faecher") << QStringLiteral("ORDER BY Gruppe, Pos");
    return q;
}

TListQuery SqlKarteikarte(int PID)
{
    TListQuery q;
    // The ID filters in every case; a negative one does not mean "all" here, as it does in the
    // document and group lists.
    q << QStringLiteral("SELECT * FROM Schueler") << QStringLiteral("WHERE ID=:ID") << QStringLiteral("ORDER BY Name, Vorname");
    q.values.insert(QStringLiteral("ID"), PID);
    return q;
}

TListQuery SqlGruppenliste(int GID)
{
    TListQuery q;
    // One row per membership, so without a group filter a pupil who is in two groups is listed
    // twice, once under each.
    q << QStringLiteral("SELECT p.GID, b.Bezeichnung AS Gruppenbezeichnung")
      << QStringLiteral(", s.ID AS PID, s.SNR AS PSNR, s.Name AS PName, s.Vorname AS PVorname, s.Klasse AS PKlasse")
      << QStringLiteral("FROM PGruppen_MB p") << QStringLiteral("JOIN Schueler s ON (p.PID=s.ID)")
      << QStringLiteral("JOIN PGruppen b ON (p.GID=b.ID)");
    if (GID >= 0)
        q << QStringLiteral("WHERE p.GID=:GID");
    q << QStringLiteral("ORDER BY Gruppenbezeichnung, PName");
    q.values.insert(QStringLiteral("GID"), GID);
    return q;
}

QString EinzelfachFeldname(const QString &Datenfeld)
{
    QString name = Datenfeld;
    // The three marks are tried in turn on the same text and found anywhere in it, not only at the
    // start. The 2 is the length of each mark. "F-DE" becomes "Fach_DE".
    for (const auto &[from, to] : {std::pair{"N-", "Note_"}, std::pair{"F-", "Fach_"}, std::pair{"K-", "Kurs_"}}) {
        const int at = name.indexOf(QLatin1String(from));
        if (at >= 0)
            name.replace(at, 2, QLatin1String(to));
    }
    // The absence columns (days, lessons, late arrivals) keep their names.
    static const QStringList ohneNote = {QStringLiteral("FTG"),  QStringLiteral("FTGE"),  QStringLiteral("FTGUE"),
                                         QStringLiteral("FST"),  QStringLiteral("FSTE"),  QStringLiteral("FSTUE"),
                                         QStringLiteral("VSP"),  QStringLiteral("VSPE"),  QStringLiteral("VSPUE")};
    // An underscore means the name is already a full field name. A bare key gets the grade prefix,
    // so "DE" becomes "Note_DE", while "FTGE" is in the list above and stays as it is.
    if (!name.contains(QLatin1Char('_')) && !ohneNote.contains(name))
        name.prepend(QStringLiteral("Note_"));
    return name;
}

TListQuery SqlZensurenlisteEinzelfach(const QString &Schuljahr, int Halbjahr, const QString &Klasse)
{
    TListQuery q;
    // The class is compared as it stands: "<Alle>" and "<M>" have no special meaning here. All
    // columns are read, because the statement does not know which single field will be printed.
    q << QStringLiteral("SELECT * FROM Zeugnisse") << QStringLiteral("WHERE (Schuljahr=:Schuljahr) AND (Halbjahr=:HJ)")
      << QStringLiteral("AND (Klasse=:Klasse)") << QStringLiteral("AND (Formulartyp=:Formulartyp)")
      << QStringLiteral("ORDER BY Name, Vorname, Schuljahr DESC, Halbjahr DESC");
    q.values.insert(QStringLiteral("Schuljahr"), Schuljahr);
    q.values.insert(QStringLiteral("HJ"), Halbjahr);
    q.values.insert(QStringLiteral("Klasse"), Klasse);
    q.values.insert(QStringLiteral("Formulartyp"), QStringLiteral("KVZ"));
    return q;
}

TListQuery SqlNotensammlungLehrer(const QString &LehrerKZ, int Sort)
{
    TListQuery q;
    // The pupil's columns follow the entry's; the entry's ID keeps its name.
    q << QStringLiteral("SELECT n.*, s.SNR, s.Schulform, s.Stufe, s.Klasse, s.Name, s.Vorname, s.Geburtsdatum, "
                        "s.Geschlecht, s.ID AS SID")
      << QStringLiteral("FROM Notensammlung n") << QStringLiteral("JOIN Schueler s ON (n.SchuelerID =s.ID)")
      << QStringLiteral("WHERE s.ID IS NOT NULL");
    // An empty LehrerKZ gives the entries of all teachers.
    if (!LehrerKZ.isEmpty())
        q << QStringLiteral("AND n.Lehrer=:LehrerKZ");
    // Year and half-year lead each sort because this statement is not limited to one half-year. A
    // Sort outside 0 to 3 writes no ORDER BY, and the rows then come in whatever order the
    // database chooses.
    switch (Sort) {
    case 0: q << QStringLiteral("ORDER BY n.SJ, n.HJ, s.Name, s.Vorname"); break;
    case 1: q << QStringLiteral("ORDER BY n.SJ, n.HJ, s.Geschlecht, s.Name, s.Vorname"); break;
    case 2: q << QStringLiteral("ORDER BY n.SJ, n.HJ, s.ID"); break;
    case 3: q << QStringLiteral("ORDER BY n.SJ, n.HJ, s.SNR"); break;
    default: break;
    }
    q.values.insert(QStringLiteral("LehrerKZ"), LehrerKZ);
    return q;
}

TListQuery SqlNotensammlungSchueler(int SJ, int HJ, const QString &Fach, int SID, const QString &Klasse,
                                    const QString &Gruppe, int Sort)
{
    // From here on only the cleaned local copies may be used; the parameters can still hold
    // "<Alle>", which would be searched for as a name.
    const QString klasse = ohneAlle(Klasse);
    const QString gruppe = ohneAlle(Gruppe);
    TListQuery q;
    q << QStringLiteral("SELECT n.*, n.SchuelerID AS SID")
      << QStringLiteral(", s.SNR, s.Schulform, s.Stufe, s.Klasse, s.Name, s.Vorname, s.Geburtsdatum, s.Geschlecht")
      << QStringLiteral("FROM Notensammlung n") << QStringLiteral("JOIN Schueler s ON (n.SchuelerID =s.ID)");
    // The joins and the condition on p.Bezeichnung below depend on the same test for an empty
    // group. If one changes, the other must too, or the statement names a table it has not joined.
    notensammlungGruppe(q, gruppe);
    q << QStringLiteral("WHERE (n.SJ=:SJ) AND (n.HJ=:HJ)");
    if (!gruppe.isEmpty())
        q << QStringLiteral("AND p.Bezeichnung=:Gruppe");
    if (!Fach.isEmpty())
        q << QStringLiteral("AND (n.FachKZ =:Fach)");
    // A single pupil makes the class irrelevant: with SID 12 and class "5a" only the pupil
    // condition is written and :Klasse is not bound. A chosen group still applies as well.
    if (SID >= 0)
        q << QStringLiteral("AND (n.SchuelerID =:SID)");
    else if (!klasse.isEmpty())
        q << klassenBedingung();
    // Block and subject come last in each sort, so that a pupil's entries follow the order of the
    // subjects within his rows.
    switch (Sort) {
    case 0: q << QStringLiteral("ORDER BY s.Name, s.Vorname,  n.Block, n.FachKZ"); break;
    case 1: q << QStringLiteral("ORDER BY s.Geschlecht, s.Name, s.Vorname, n.Block, n.FachKZ"); break;
    case 2: q << QStringLiteral("ORDER BY s.ID, n.Block, n.FachKZ"); break;
    case 3: q << QStringLiteral("ORDER BY s.SNR, n.Block, n.FachKZ"); break;
    default: break;
    }
    q.values.insert(QStringLiteral("SJ"), SJ);
    q.values.insert(QStringLiteral("HJ"), HJ);
    q.values.insert(QStringLiteral("Fach"), Fach);
    q.values.insert(QStringLiteral("SID"), SID);
    q.values.insert(QStringLiteral("Klasse"), klasse);
    q.values.insert(QStringLiteral("Gruppe"), gruppe);
    return q;
}

TListQuery SqlNotensammlungEinzelfach(int SJ, int HJ, const QString &Fach, const QString &Klasse,
                                      const QString &Gruppe, int Sort)
{
    const QString klasse = ohneAlle(Klasse);
    const QString gruppe = ohneAlle(Gruppe);
    TListQuery q;
    q << QStringLiteral("SELECT n.*, s.SNR, s.Name, s.Vorname, s.Geburtsdatum, s.Geschlecht, s.Klasse")
      << QStringLiteral("FROM Notensammlung n") << QStringLiteral("JOIN Schueler s ON (n.SchuelerID =s.ID)");
    notensammlungGruppe(q, gruppe);
    // The subject is a fixed condition here, not an optional one as in SqlNotensammlungSchueler.
    // With one subject per list the sorts below need no block or subject column.
    q << QStringLiteral("WHERE (n.SJ=:SJ) AND (n.HJ=:HJ)") << QStringLiteral("AND (n.FachKZ =:Fach)");
    if (!gruppe.isEmpty())
        q << QStringLiteral("AND p.Bezeichnung=:Gruppe");
    if (!klasse.isEmpty())
        q << klassenBedingung();
    switch (Sort) {
    case 0: q << QStringLiteral("ORDER BY s.Name, s.Vorname"); break;
    case 1: q << QStringLiteral("ORDER BY s.Geschlecht, s.Name, s.Vorname"); break;
    case 2: q << QStringLiteral("ORDER BY s.ID"); break;
    case 3: q << QStringLiteral("ORDER BY s.SNR"); break;
    default: break;
    }
    q.values.insert(QStringLiteral("SJ"), SJ);
    q.values.insert(QStringLiteral("HJ"), HJ);
    q.values.insert(QStringLiteral("Fach"), Fach);
    q.values.insert(QStringLiteral("Klasse"), klasse);
    q.values.insert(QStringLiteral("Gruppe"), gruppe);
    return q;
}

TListQuery SqlKlassenliste(const QString &Klasse, const QString &Gruppe, const QString &Geschlecht, int Sort)
{
    TListQuery q;
    // CountSchuelerAuswahl replaces this first line and removes the last one. SELECT and FROM must
    // therefore stay together in the first line, and the ORDER BY must stay the last.
    q << QStringLiteral("SELECT s.* FROM Schueler s");
    // Every group but "<Alle>" filters, whatever its name begins with.
    if (!Gruppe.isEmpty() && !isAlle(Gruppe))
        q << QStringLiteral("JOIN PGruppen_MB g ON (s.ID=g.PID)") << QStringLiteral("JOIN PGruppen p ON (g.GID=p.ID)")
          << QStringLiteral("WHERE p.Bezeichnung=:Gruppe");
    else
        q << QStringLiteral("WHERE s.ID IS Not Null");
    // Printing the classes separately selects the same pupils as "<Alle>"; the difference lies
    // only in the sort below.
    const bool getrennt = Klasse == QLatin1String("<Alle Klassen getrennt>");
    // "<AB>" shows up only when it is chosen itself; the choices for all classes leave it out. Any
    // other text, an empty one included, is compared as a class name.
    if (Klasse == QLatin1String("<M>"))
        q << QStringLiteral("AND (s.M = :SMark)");
    else if (Klasse == kAB)
        q << QStringLiteral("AND s.Klasse = :KlasseAB");
    else if (isAlle(Klasse) || getrennt)
        q << QStringLiteral("AND s.Klasse <> :KlasseAB");
    else
        q << QStringLiteral("AND s.Klasse = :Klasse");
    if (!Geschlecht.isEmpty())
        q << QStringLiteral("AND (s.Geschlecht = :Geschlecht)");
    // The class leads the sort so that each class forms one block: "<Alle Klassen getrennt>" with
    // Sort 2 gives "ORDER BY s.Klasse, s.SNR".
    const QString vorn = getrennt ? QStringLiteral("ORDER BY s.Klasse, ") : QStringLiteral("ORDER BY ");
    switch (Sort) {
    case 1: q << vorn + QStringLiteral("s.Geschlecht, s.Name, s.Vorname"); break;
    case 2: q << vorn + QStringLiteral("s.SNR"); break;
    case 3: q << vorn + QStringLiteral("s.ID"); break;
    // Takes 0 and any unknown value, so that this statement ends with an ORDER BY line in every
    // case.
    default: q << vorn + QStringLiteral("s.Name, s.Vorname"); break;
    }
    q.values.insert(QStringLiteral("Gruppe"), Gruppe);
    q.values.insert(QStringLiteral("Klasse"), Klasse);
    q.values.insert(QStringLiteral("KlasseAB"), kAB);
    q.values.insert(QStringLiteral("SMark"), true);
    q.values.insert(QStringLiteral("Geschlecht"), Geschlecht);
    return q;
}

TListQuery SqlZensurenliste(const QString &Schuljahr, int Halbjahr, const QString &Klasse, bool Vorzeugnisse,
                            int ABStufe, int Sort)
{
    TListQuery q;
    // The inner SELECT finds the pupils by their card of the chosen half-year; the outer one then
    // reads those pupils' cards. This way earlier cards are found even if the pupil was in another
    // class at the time.
    q << QStringLiteral("SELECT * FROM Zeugnisse") << QStringLiteral("WHERE SchuelerID IN (")
      << QStringLiteral("SELECT SchuelerID FROM Zeugnisse WHERE Schuljahr=:Schuljahr AND Halbjahr=:Halbjahr");
    if (Klasse == QLatin1String("<M>"))
        q << QStringLiteral("AND M=:ZMark");
    else if (Klasse == kAB)
        q << QStringLiteral("AND Klasse=:KlasseAB");
    else if (isAlle(Klasse) || Klasse == QLatin1String("<Alle Klassen getrennt>"))
        q << QStringLiteral("AND Klasse<>:KlasseAB");
    else
        q << QStringLiteral("AND Klasse=:Klasse");
    // The class conditions above belong inside the bracket. Placed after it, they would apply to
    // each card and drop those from a pupil's former classes.
    q << QStringLiteral(")");
    if (!Vorzeugnisse) {
        q << QStringLiteral("AND Schuljahr=:Schuljahr AND Halbjahr=:Halbjahr");
    } else {
        // Earlier report cards only: none after the chosen half-year.
        q << QStringLiteral("AND (Schuljahr<:Schuljahr OR (Schuljahr=:Schuljahr AND Halbjahr<=:Halbjahr))");
        // The level is taken from each card. With ABStufe 7, cards from levels below 7 are left
        // out although their pupil was selected.
        if (ABStufe > 0)
            q << QStringLiteral("AND (Stufe>=:ABStufe)");
    }
    // Applies to the cards that are printed, not to the inner SELECT: there a card of any form
    // type is enough to select the pupil.
    q << QStringLiteral("AND (Formulartyp=:Formulartype)");
    switch (Sort) {
    case 0: q << QStringLiteral("ORDER BY Name,Vorname,Schuljahr DESC, Halbjahr DESC"); break;
    case 1: q << QStringLiteral("ORDER BY Geschlecht,Name,Vorname,Schuljahr DESC, Halbjahr DESC"); break;
    case 2: q << QStringLiteral("ORDER BY SchuelerNr,Schuljahr DESC, Halbjahr DESC"); break;
    case 3: q << QStringLiteral("ORDER BY SchuelerID,Schuljahr DESC, Halbjahr DESC"); break;
    default: q << QStringLiteral("ORDER BY Name, Vorname, Schuljahr DESC, Halbjahr DESC"); break;
    }
    q.values.insert(QStringLiteral("Schuljahr"), Schuljahr);
    q.values.insert(QStringLiteral("Halbjahr"), Halbjahr);
    q.values.insert(QStringLiteral("ABStufe"), ABStufe);
    q.values.insert(QStringLiteral("Klasse"), Klasse);
    q.values.insert(QStringLiteral("KlasseAB"), kAB);
    q.values.insert(QStringLiteral("ZMark"), true);
    q.values.insert(QStringLiteral("Formulartype"), QStringLiteral("KVZ"));
    return q;
}

TListQuery SqlFehlzeitenSchule(const QDate &Von, const QDate &Bis)
{
    TListQuery q;
    // Classes without an absence entry in the period do not appear, since the rows start from the
    // absence table.
    q << QStringLiteral("SELECT");
    for (const char *line : kFehlzeitenSummen)
        q << QLatin1String(line);
    // Totals per class: only the grouped columns are selected.
    q << QStringLiteral(",s.Schulform, s.Stufe, s.Klasse");
    fehlzeitenZeitraum(q, Von, Bis);
    q << QStringLiteral("GROUP BY s.Schulform, s.Stufe,s.Klasse") << QStringLiteral("ORDER BY s.Schulform,s.Stufe,s.Klasse");
    return q;
}

TListQuery SqlFehlzeitenKlasse(const QDate &Von, const QDate &Bis, const QString &Klasse, bool MW)
{
    TListQuery q;
    q << QStringLiteral("SELECT");
    for (const char *line : kFehlzeitenSummen)
        q << QLatin1String(line);
    q << QStringLiteral(",f.SchuelerID, s.Klasse, s.Name, s.Vorname, s.Geschlecht, s.Stufe, s.Schulform");
    fehlzeitenZeitraum(q, Von, Bis);
    // The -1 rules out the pupil filter, so an empty class means all pupils.
    fehlzeitenKlasse(q, Klasse, -1);
    // Must name every selected column that is not a sum; PostgreSQL rejects the statement
    // otherwise. SchuelerID keeps two pupils with the same name apart.
    q << QStringLiteral("GROUP BY f.SchuelerID, s.Klasse, s.Name, s.Vorname, s.Geschlecht, s.Stufe, s.Schulform");
    q << (MW ? QStringLiteral("ORDER BY s.Klasse,s.Geschlecht,s.Name,s.Vorname")
             : QStringLiteral("ORDER BY s.Klasse,s.Name,s.Vorname"));
    return q;
}

TListQuery SqlFehlzeitenSchueler(const QDate &Von, const QDate &Bis, const QString &Klasse, int SID, bool MW)
{
    TListQuery q;
    fehlzeitenEinzeln(q);
    fehlzeitenZeitraum(q, Von, Bis);
    // The pupil is used only if Klasse is empty. To print one pupil's entries, the caller has to
    // pass an empty class along with the SID.
    fehlzeitenKlasse(q, Klasse, SID);
    // The pupil's ID comes before the date, so that the entries of one pupil stay together in
    // order of time.
    q << (MW ? QStringLiteral("ORDER BY s.Klasse,s.Geschlecht,f.SchuelerID,f.Datum")
             : QStringLiteral("ORDER BY s.Klasse,f.SchuelerID,f.Datum"));
    return q;
}

TListQuery SqlFehlzeitenDatum(const QDate &Von, const QDate &Bis, const QString &Klasse, bool MW)
{
    TListQuery q;
    fehlzeitenEinzeln(q);
    fehlzeitenZeitraum(q, Von, Bis);
    fehlzeitenKlasse(q, Klasse, -1);
    q << (MW ? QStringLiteral("ORDER BY s.Klasse,s.Geschlecht,f.SchuelerID,f.Datum")
             : QStringLiteral("ORDER BY s.Klasse,f.Datum,f.SchuelerID"));
    return q;
}

namespace {
void belegungKlasseGeschlecht(TListQuery &q, const QString &Klasse, const QString &Geschlecht)
{
    // Adds only AND lines, so the caller's WHERE must already stand. Only "<Alle>" lifts the class
    // filter; an empty class is compared like a name.
    if (Klasse == QLatin1String("<M>"))
        q << QStringLiteral("AND M=:Mark");
    else if (!isAlle(Klasse))
        q << QStringLiteral("AND Klasse=:Klasse");
    // Expects the full text of the sex box, not "M" or "W". Any other text leaves both sexes in.
    if (Geschlecht == QLatin1String("Nur Jungen"))
        q << QStringLiteral("AND Geschlecht=:GeschlechtM");
    else if (Geschlecht == QStringLiteral("Nur Mädchen"))
        q << QStringLiteral("AND Geschlecht=:GeschlechtW");
    q.values.insert(QStringLiteral("Mark"), true);
    q.values.insert(QStringLiteral("Klasse"), Klasse);
    // Not used by the conditions above: it serves the :KlasseAB that both callers write into their
    // own WHERE.
    q.values.insert(QStringLiteral("KlasseAB"), kAB);
    q.values.insert(QStringLiteral("GeschlechtM"), QStringLiteral("M"));
    q.values.insert(QStringLiteral("GeschlechtW"), QStringLiteral("W"));
}
} // namespace

TListQuery SqlBelegung(const QString &Klasse, const QString &Geschlecht)
{
    TListQuery q;
    q << QStringLiteral("SELECT * FROM Schueler WHERE ID IS Not NUll") << QStringLiteral("AND Klasse<>:KlasseAB");
    belegungKlasseGeschlecht(q, Klasse, Geschlecht);
    q << QStringLiteral("ORDER BY Klasse,Geschlecht,Name,Vorname");
    return q;
}

TListQuery SqlTeilnehmerliste(const QString &Kind, const QString &Code, const QString &Klasse,
                              const QString &Geschlecht)
{
    // The column comes from this fixed set; the code is a value.
    static const QStringList spalten = {QStringLiteral("AG"), QStringLiteral("FU"), QStringLiteral("Ganztagsangebote")};
    TListQuery q;
    // A column name cannot be bound as a value and has to go into the text itself, so only names
    // from the fixed set get through. Otherwise the query comes back without lines, and callers
    // must check for that before running it.
    if (!spalten.contains(Kind) || Code.isEmpty())
        return q;
    // A pupil's column holds his codes separated by commas: a code matches only as a whole.
    QString muster = db::Dialect::likeLiteral(Code.trimmed());
    // Commas are put around the column so that its first and last codes also have one on each
    // side. "AB1, CH" becomes ",AB1,CH,": the code "CH" is found as ",CH,", while "C" is not.
    // COALESCE turns NULL into an empty text.
    q << QStringLiteral("SELECT * FROM Schueler")
      << QStringLiteral("WHERE (',' || REPLACE(COALESCE(%1, ''), ' ', '') || ',') LIKE :Code").arg(Kind) +
             db::Dialect::likeEscape()
      << QStringLiteral("AND Klasse<>:KlasseAB");
    // Blanks are removed from the code because REPLACE removes them from the column too; "CH 1" is
    // searched for as "CH1". The pattern made by likeLiteral belongs together with the likeEscape
    // clause in the statement.
    q.values.insert(QStringLiteral("Code"), QStringLiteral("%,") + muster.remove(QLatin1Char(' ')) + QStringLiteral(",%"));
    belegungKlasseGeschlecht(q, Klasse, Geschlecht);
    q << QStringLiteral("ORDER BY Geschlecht,Name,Vorname,Klasse");
    return q;
}

TListQuery SqlGeburtstagskalender(const db::Dialect &d, int Jahr, const QString &Klasse)
{
    const bool pg = d.engine() == db::Engine::PostgreSQL;
    // PostgreSQL takes the part by its name, the other branch by its position in a date text of
    // the form YYYY-MM-DD. From "2010-03-07", position 6 gives "03" and so month 3, position 9
    // gives "07" and so day 7.
    auto part = [pg](const char *what, int from) {
        return pg ? QStringLiteral("CAST(EXTRACT(%1 FROM Geburtsdatum) AS INTEGER)").arg(QLatin1String(what))
                  : QStringLiteral("CAST(substr(Geburtsdatum, %1, 2) AS INTEGER)").arg(from);
    };
    const QString jahr = d.yearOf(QStringLiteral("Geburtsdatum"));
    TListQuery q;
    // The second line ends with a comma because the age column follows on the next one. That
    // column is the calendar year minus the birth year: 2025 and 2010 give 15, the age reached in
    // that year. Monatname holds the month's number, the same as Monat.
    q << QStringLiteral("SELECT Name, Vorname, Geburtsdatum, Klasse")
      << QStringLiteral(", %1 As Jahr, %2 As Monat, %2 As Monatname, %3 As Tag,").arg(jahr, part("MONTH", 6), part("DAY", 9))
      << QString::number(Jahr) + QStringLiteral("-") + jahr + QStringLiteral(" AS GebInKalenderjahr")
      << QStringLiteral("FROM Schueler") << QStringLiteral("WHERE (Geburtsdatum IS Not Null)");
    if (Klasse == QLatin1String("<M>"))
        q << QStringLiteral("AND M = :Mark");
    else if (Klasse == kAB)
        q << QStringLiteral("AND (Klasse=:KlasseAB)");
    else if (!isAlle(Klasse))
        q << QStringLiteral("AND (Klasse=:Klasse) AND (Klasse<>:KlasseAB)");
    // The birth year is left out of the sort, so that the pupils stand in the order of their
    // birthdays within the calendar year.
    q << QStringLiteral("ORDER BY Monat, Tag");
    q.values.insert(QStringLiteral("Mark"), true);
    q.values.insert(QStringLiteral("Klasse"), Klasse);
    q.values.insert(QStringLiteral("KlasseAB"), kAB);
    return q;
}

TListQuery SqlSLEListe(const QString &FileName, const QString &Schuljahr, const QString &Klasse,
                       const QString &Geschlecht, bool MW)
{
    TListQuery q;
    q << QStringLiteral("SELECT * FROM Schueler") << QStringLiteral("WHERE SchulempfehlungSJ=:Schuljahr");
    if (!Klasse.isEmpty() && !isAlle(Klasse))
        q << QStringLiteral("AND (Klasse=:Klasse)");
    if (!Geschlecht.isEmpty())
        q << QStringLiteral("AND (Geschlecht=:Geschlecht)");
    // The template's file name decides the sort, and the first match wins. Renaming a template so
    // that it loses its phrase, or changing the case of its letters, moves it to the general sort
    // at the end. MW has an effect only in the last two branches.
    if (FileName.contains(QLatin1String("Terminplan")))
        q << QStringLiteral("ORDER BY SchulempfehlungEGDatum, SchulempfehlungEGZeit, Name");
    else if (FileName.contains(QStringLiteral("Liste Übergang nach Schulen")))
        q << QStringLiteral("ORDER BY SchulempfehlungAM, Abgangschule, Name, Vorname");
    else if (FileName.contains(QLatin1String("Liste Elternwunsch nach Schulen")))
        q << QStringLiteral("ORDER BY SchulempfehlungEW, SchulempfehlungEWSchule, Name, Vorname");
    else if (FileName.contains(QLatin1String("nach Schulformen")))
        // The pupils of one recommended school form stand together.
        q << (MW ? QStringLiteral("ORDER BY Geschlecht, Schulempfehlung, Klasse, Name, Vorname")
                 : QStringLiteral("ORDER BY Schulempfehlung, Klasse, Name, Vorname"));
    else
        q << (MW ? QStringLiteral("ORDER BY Geschlecht, Klasse, Name,Vorname") : QStringLiteral("ORDER BY Klasse,Name,Vorname"));
    q.values.insert(QStringLiteral("Schuljahr"), Schuljahr);
    q.values.insert(QStringLiteral("Klasse"), Klasse);
    q.values.insert(QStringLiteral("Geschlecht"), Geschlecht);
    return q;
}

int CountSchuelerAuswahl(db::Connection &c, const QString &Klasse, const QString &Gruppe, const QString &Geschlecht)
{
    // Both texts select the same pupils, so the count is the same; the plain form only avoids the
    // sort by class.
    const QString klasse = Klasse == QLatin1String("<Alle Klassen getrennt>") ? QStringLiteral("<Alle>") : Klasse;
    TListQuery q = SqlKlassenliste(klasse, Gruppe, Geschlecht, 0);
    // Relies on the line layout of SqlKlassenliste: the first line is the whole SELECT with its
    // FROM, and joins and conditions follow unchanged, so the count uses the same filters as the
    // list.
    q.lines.first() = QStringLiteral("SELECT COUNT(*) FROM Schueler s");
    // The sort has to go: PostgreSQL rejects a COUNT(*) that is ordered by a column outside any
    // grouping. The 0 passed as Sort above therefore has no effect.
    q.lines.removeLast(); // no order for a count
    return c.scalar(q.sql(c.dialect()), q.params(), 0).toInt();
}

int SortIndexFromSetting(const QString &IndexSchueler)
{
    if (IndexSchueler == QLatin1String("ixName"))
        return 0;
    if (IndexSchueler == QLatin1String("ixGeschlecht"))
        return 1;
    if (IndexSchueler == QLatin1String("ixSchuelerNr"))
        return 2;
    // An empty setting means the sort by ID, an unknown one falls through to the sort by name. The
    // numbers fit the Sort cases of SqlKlassenliste and SqlZensurenliste.
    if (IndexSchueler.isEmpty())
        return 3;
    return 0;
}

QString GeschlechtKZ(const QString &Auswahl)
{
    // The text must match exactly. Anything else, such as "<Alle>", gives an empty result, which
    // the statements read as no filter by sex.
    if (Auswahl == QStringLiteral("Nur Mädchen"))
        return QStringLiteral("W");
    if (Auswahl == QLatin1String("Nur Jungen"))
        return QStringLiteral("M");
    return QString();
}

QString FormularTitel(const QString &FileName, const QString &ResName)
{
    QString titel;
    if (!FileName.isEmpty()) {
        titel = FileName;
        // Takes whichever separator comes last, so both styles of path work. Without a separator
        // the result is -1, and mid(0) keeps the whole name. "Vorlagen/Klassen_Liste.fr3" gives
        // "Klassen Liste.fr3"; the file extension stays.
        const int slash = std::max(titel.lastIndexOf(QLatin1Char('/')), titel.lastIndexOf(QLatin1Char('\\')));
        titel = titel.mid(slash + 1);
    } else {
        // The resource name counts only when there is no file name. "FR3_Liste_A" gives "Liste A".
        titel = QString(ResName).remove(QStringLiteral("FR3_"));
    }
    return titel.replace(QLatin1Char('_'), QLatin1Char(' '));
}
