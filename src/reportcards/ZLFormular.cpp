/*
 * Keeps the report card templates in the "Formulare" table of the open database and moves them in
 * and out as single files or as SQLite collections. One template's properties travel through the
 * shared member AFormular: a load or a file import fills it, and the writing methods take their
 * values from it, so it has to be filled before they are called. Replacements go through
 * formularErsetzen, which writes only over the row as it was read earlier and otherwise puts the
 * name into NichtUebernommen. That list is emptied at the start of the next write, so its text has
 * to be fetched before then.
 */
#include "reportcards/ZLFormular.h"
#include "platform/os/PrivateFiles.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/os/Clock.h"
#include "reportcards/ZLSQLiteExport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

// Null before ZLFormularsammlungInit and again after ZLFormularsammlungFinalize; both leave it in
// a state in which the other can be called again.
TZLFormularsammlung *gFormularsammlung = nullptr;

void ZLFormularsammlungInit()
{
    // A second call keeps the existing object, so pointers already handed out and the loaded
    // AFormular stay valid.
    if (!gFormularsammlung)
        gFormularsammlung = new TZLFormularsammlung;
}

void ZLFormularsammlungFinalize()
{
    delete gFormularsammlung;
    gFormularsammlung = nullptr;
}

// Empties the properties and the content but not ID, which is why GetAFormularDatenFromID sets ID
// to 0 itself before it looks at the row.
void TZLFormular::Clear()
{
    Typ.clear();
    SammlungID = 0;
    FormularData.clear();
    Kategorie.clear();
    Name.clear();
    Bemerkung.clear();
    Ersteller.clear();
    DatumE = QDateTime();
    DatumB = QDateTime();
    GruppeA.clear();
    GruppeB.clear();
}

namespace {

// The columns a collection file carries.
const char *const kSpalten[] = {"SammlungID", "GruppeID", "FormularNr", "FormularCode", "Name", "Formular",
                                "Bemerkung", "Kategorie", "TYP", "Vorschrift", "Ersteller", "GruppeA",
                                "GruppeB", "DatumE", "DatumB"};

// Letters and digits of every script belong to a word, everything else separates, the underscore
// too: "Zeugnis_GS" holds the word "GS", "GS5" does not. Upper and lower case must match. The code
// is escaped, so a character with a meaning in patterns would be taken literally.
bool wort(const QString &name, const QString &code)
{
    // A code counts only as a word of its own: "IGS" is no "GS".
    const QRegularExpression re(QStringLiteral("(^|[^\\p{L}\\p{N}])") + QRegularExpression::escape(code) +
                                QStringLiteral("($|[^\\p{L}\\p{N}])"));
    return re.match(name).hasMatch();
}

// A column the result does not have gives an invalid value instead of an error, so a collection
// file whose table lacks one of kSpalten can still be read row by row.
QVariant wert(const db::Rows &q, const char *spalte)
{
    const int i = q.record().indexOf(QLatin1String(spalte));
    return i < 0 ? QVariant() : q.value(i);
}

} // namespace

// Fills only what the caller left empty; a value passed in wins over the name. "Zeugnis NI GY"
// with three empty values becomes category "Zeugnis", GruppeA "NI" and GruppeB "GYM". What the
// name does not tell stays empty.
TFormularEinordnung FormularEinordnen(const QString &name, const QString &kategorie, const QString &gruppeA,
                                      const QString &gruppeB)
{
    TFormularEinordnung e{kategorie, gruppeA, gruppeB};
    if (e.Kategorie.isEmpty()) {
        if (name.contains(QLatin1String("Zeugnis")))
            e.Kategorie = QStringLiteral("Zeugnis");
        // Runs after the test for "Zeugnis" and overwrites its result, so a name with both words,
        // such as "Zensurenliste Zeugnis", ends up under "Zensurenlisten".
        for (const char *s : {"Zensurenliste", "Zensurenkontrollblatt", "Beurteilungsbogen"})
            if (name.contains(QLatin1String(s)))
                e.Kategorie = QStringLiteral("Zensurenlisten");
    }
    if (e.GruppeA.isEmpty()) {
        // The order of this list decides, not the order in the name: "HE NI" gives "NI", because
        // "NI" is tried first and the loop stops at the first hit.
        for (const char *land : {"NI", "HE", "NW", "RP"})
            if (wort(name, QLatin1String(land))) {
                e.GruppeA = QLatin1String(land);
                break;
            }
    }
    if (e.GruppeB.isEmpty()) {
        // Pairs of the code looked for in the name and the group stored for it; they differ only
        // for "GY", which is stored as "GYM" so that both spellings fall into one group. As above,
        // the first code of the list that matches wins: "HS RS" gives "HS".
        static const QList<std::pair<QString, QString>> formen = {
            {QStringLiteral("GS"), QStringLiteral("GS")},   {QStringLiteral("HS"), QStringLiteral("HS")},
            {QStringLiteral("RS"), QStringLiteral("RS")},   {QStringLiteral("GY"), QStringLiteral("GYM")},
            {QStringLiteral("GYM"), QStringLiteral("GYM")}, {QStringLiteral("OBS"), QStringLiteral("OBS")},
            {QStringLiteral("F\u00D6S"), QStringLiteral("F\u00D6S")}, {QStringLiteral("IGS"), QStringLiteral("IGS")},
            {QStringLiteral("GE"), QStringLiteral("GE")},   {QStringLiteral("BBS"), QStringLiteral("BBS")},
            {QStringLiteral("BS"), QStringLiteral("BS")}};
        for (const auto &[code, gruppe] : formen)
            if (wort(name, code)) {
                e.GruppeB = gruppe;
                break;
            }
    }
    return e;
}

// The methods below use the returned reference unchecked and rely on the exception when no
// database is open. StreamToFormularsammlung and ImportFile turn it into a message; from the other
// methods it reaches the caller.
db::Connection &TZLFormularsammlung::DB() const
{
    if (!dmData || !dmData->Connection())
        throw db::Error(db::ErrorCode::General, QStringLiteral("Keine Datenbank ge\u00F6ffnet."));
    return *dmData->Connection();
}

// Tests the connection itself instead of going through DB(), so a closed database gives false and
// not an exception. The loaded template is dropped in either case.
bool TZLFormularsammlung::Setup()
{
    Clear();
    return dmData && dmData->Connection() && dmData->Connection()->tableExists(QStringLiteral("Formulare"));
}

void TZLFormularsammlung::Clear()
{
    AKategorie.clear();
    AFormularID = 0;
    AFormular.Clear();
}

// Looks through all collections, as the name alone is compared. When several hold the name, the
// lowest ID wins; -1 means there is none.
int TZLFormularsammlung::GetIDFromName(const QString &aFormularName)
{
    return DB().scalar(QStringLiteral("SELECT ID FROM Formulare WHERE Name = :FormularName ORDER BY ID"),
                       {{QStringLiteral("FormularName"), aFormularName}}, -1).toInt();
}

QString TZLFormularsammlung::GetNameFromID(int aFormularID)
{
    return DB().scalar(QStringLiteral("SELECT Name FROM Formulare WHERE ID = :FormularID"),
                       {{QStringLiteral("FormularID"), aFormularID}}).toString();
}

// Loads the properties into AFormular and returns the ID, or 0 when there is no such row. The
// content is not among the columns, so FormularData is empty afterwards; FormularDaten reads it
// when it is needed.
int TZLFormularsammlung::GetAFormularDatenFromID(int aFormularID)
{
    AFormular.Clear();
    db::Rows q = DB().query(QStringLiteral("SELECT ID, M, TYP, SammlungID, Kategorie, Name, Bemerkung, Ersteller, DatumE, "
                                            "DatumB, GruppeA, GruppeB FROM Formulare WHERE ID = :FormularID"),
                             {{QStringLiteral("FormularID"), aFormularID}});
    // No such row: nothing of an earlier template is left behind.
    AFormular.ID = 0;
    if (!q.next())
        return 0;
    // The values are taken by position, so a column added to or moved in the SELECT above shifts
    // every number after it.
    AFormular.ID = q.value(0).toInt();
    AFormular.M = q.value(1).toBool();
    AFormular.Typ = q.value(2).toString();
    AFormular.SammlungID = q.value(3).toInt();
    AFormular.Kategorie = q.value(4).toString();
    AFormular.Name = q.value(5).toString();
    AFormular.Bemerkung = q.value(6).toString();
    AFormular.Ersteller = q.value(7).toString();
    AFormular.DatumE = q.value(8).toDateTime();
    AFormular.DatumB = q.value(9).toDateTime();
    AFormular.GruppeA = q.value(10).toString();
    AFormular.GruppeB = q.value(11).toString();
    return AFormular.ID;
}

namespace {

// The properties of a template the properties dialog edits, built the same way
// from the dialog's record and from the record as read.
db::Params formularSpalten(const TZLFormular &f)
{
    // DatumE goes in as a date without its time, so a different time on the same day is no change.
    // DatumB is left out because it is the date of the change itself: it would otherwise count as
    // an edited property, and it is passed to SatzSchreiben separately.
    return {{QStringLiteral("SammlungID"), f.SammlungID}, {QStringLiteral("Name"), f.Name},
            {QStringLiteral("Typ"), f.Typ},               {QStringLiteral("Bemerkung"), f.Bemerkung},
            {QStringLiteral("Kategorie"), f.Kategorie},   {QStringLiteral("Ersteller"), f.Ersteller},
            {QStringLiteral("DatumE"), f.DatumE.date()},  {QStringLiteral("GruppeA"), f.GruppeA},
            {QStringLiteral("GruppeB"), f.GruppeB}};
}

} // namespace

TSatzErgebnis TZLFormularsammlung::UpdateAFormularDatenFromID(int aFormularID, const TZLFormular &gelesen)
{
    // Only what was changed, over the row as read: another machine's change of
    // another property stays, one of the same property refuses the write.
    const db::Params gelesenWerte = formularSpalten(gelesen);
    // AFormular must hold the edited values and gelesen the same row as it was before the editing.
    // If only the remark differs, only "Bemerkung" is written, together with DatumB.
    const db::Params aenderungen = GeaenderteWerte(gelesenWerte, formularSpalten(AFormular));
    // Returning here keeps DatumB as it is when the dialog was confirmed without a change.
    if (aenderungen.isEmpty())
        return {TSatzSchreiben::Unveraendert, {}, {}};
    return SatzSchreiben(DB(), QStringLiteral("Formulare"), aFormularID, gelesenWerte, aenderungen,
                         {{QStringLiteral("DatumB"), AFormular.DatumB.date()}});
}

int TZLFormularsammlung::DeleteFormularID(int aFormularID)
{
    return DB().exec(QStringLiteral("DELETE FROM Formulare WHERE ID = :FormularID"), {{QStringLiteral("FormularID"), aFormularID}});
}

namespace {

// Templates without a category form one group of their own.
TSQLCondition derKategorie(const QString &kategorie)
{
    // In SQL a comparison with '' does not find NULL, so a template stored without a category
    // needs both tests. KategorieIDs and DeleteFormularKategorie share this condition, which keeps
    // the listed and the deleted templates the same.
    if (kategorie.isEmpty())
        return {QStringLiteral("(Kategorie IS NULL OR Kategorie = '')"), {}};
    return {QStringLiteral("Kategorie = :Kategorie"), {{QStringLiteral("Kategorie"), kategorie}}};
}

TSchuelerLoeschung gefragteFormulare(db::Connection &c, const TSQLCondition &b, const QList<int> &gefragt)
{
    // The condition must be the one with which KategorieIDs or AlleIDs collected gefragt. The
    // deletion stands in a transaction of its own, and an exception from GefragteLoeschen leaves
    // before the commit.
    db::Transaction tx(c);
    const TSchuelerLoeschung l =
        GefragteLoeschen(c, QStringLiteral("Formulare"), b, gefragt, GefragteAlsAnzahl("Formular", "Formulare"));
    tx.commit();
    return l;
}

} // namespace

QList<int> TZLFormularsammlung::KategorieIDs(const QString &aKategorie)
{
    return GefragteLesen(DB(), QStringLiteral("Formulare"), derKategorie(aKategorie));
}

TSchuelerLoeschung TZLFormularsammlung::DeleteFormularKategorie(const QString &aKategorie, const QList<int> &gefragt)
{
    return gefragteFormulare(DB(), derKategorie(aKategorie), gefragt);
}

QList<int> TZLFormularsammlung::AlleIDs()
{
    return GefragteLesen(DB(), QStringLiteral("Formulare"), {});
}

TSchuelerLoeschung TZLFormularsammlung::DeleteFormularAlle(const QList<int> &gefragt)
{
    return gefragteFormulare(DB(), {}, gefragt);
}

// Lists the different values of one column in sorted order. For a column outside the list it
// returns false and leaves strings untouched.
bool TZLFormularsammlung::ListDatenfeldToStrings(QStringList &strings, const QString &datenfeld, const QString &leerString)
{
    // The column goes into the statement, so only the listing columns are taken.
    static const QStringList spalten = {QStringLiteral("Kategorie"), QStringLiteral("GruppeA"), QStringLiteral("GruppeB"),
                                        QStringLiteral("TYP"),       QStringLiteral("SammlungID"), QStringLiteral("Name"),
                                        QStringLiteral("Ersteller")};
    int gefunden = -1;
    for (int k = 0; k < spalten.size(); ++k)
        if (spalten.at(k).compare(datenfeld, Qt::CaseInsensitive) == 0)
            gefunden = k;
    if (gefunden < 0)
        return false;
    // The spelling of the list goes into the statement, not the caller's: "typ" is found without
    // regard to case and queried as "TYP".
    const QString s = spalten.at(gefunden);
    strings.clear();
    db::Rows q = DB().query(QStringLiteral("SELECT %1 FROM Formulare WHERE %1 IS NOT NULL GROUP BY %1 ORDER BY %1").arg(s));
    while (q.next()) {
        const QString v = q.value(0).toString();
        if (!v.isEmpty())
            strings << v;
    }
    // The entry for "no value" goes to the front, ahead of the sorted values. If the column
    // already holds the same text, that one stays at its sorted place and nothing is added twice.
    if (!leerString.isEmpty() && !strings.contains(leerString))
        strings.prepend(leerString);
    return true;
}

namespace {

// A template's row as a replacement read it: its ID (0: there was none) and the
// columns the replacement writes.
struct TFormularGelesen {
    // The ID decides between replacing and inserting in formularErsetzen. The values are the state
    // the row must still have when it is written, so they must cover the columns of the
    // replacement.
    int ID = 0;
    db::Params werte;
};

// The first row of the collection and name as it stands now, with those columns.
TFormularGelesen formularLesen(db::Connection &c, int sammlungID, const QString &name, const QStringList &spalten)
{
    TFormularGelesen g;
    const std::optional<QSqlRecord> r = c.firstRow(
        QStringLiteral("SELECT ID, %1 FROM Formulare WHERE SammlungID = :S AND Name = :N ORDER BY ID")
            .arg(spalten.join(QStringLiteral(", "))),
        {{QStringLiteral("S"), sammlungID}, {QStringLiteral("N"), name}});
    if (!r)
        return g;
    g.ID = r->value(0).toInt();
    // Stored under the caller's spelling of the column, so the keys are the same as in the values
    // that are written later and the two sets can be compared one to one.
    for (const QString &s : spalten)
        g.werte.insert(s, r->value(s));
    return g;
}

// Writes werte (and dazu, the date of the change) over the row as read, or into a
// new row (einfuegen, its ID) when there was none or another machine deleted it
// meanwhile. 0, with name added to nicht, when another machine changed the
// template since the read; otherwise the row's ID.
int formularErsetzen(db::Connection &c, QStringList &nicht, const TFormularGelesen &gelesen, const QString &name,
                     const db::Params &werte, const db::Params &dazu, const std::function<int()> &einfuegen)
{
    if (gelesen.ID > 0) {
        // Runs between the read and the write, so whatever the hook does to the row counts as a
        // change made meanwhile. It is skipped for a new template, and an empty function is not
        // called.
        if (TZLFormularsammlung::VorDemErsetzen())
            TZLFormularsammlung::VorDemErsetzen()(gelesen.ID);
        // The whole template goes over the row as read, every column compared: what
        // another machine changed meanwhile is not replaced without a word.
        const TSatzErgebnis e = SatzSchreiben(c, QStringLiteral("Formulare"), gelesen.ID, gelesen.werte, werte, dazu);
        if (e.geschrieben())
            return gelesen.ID;
        // Of the results that did not write, only a missing row goes on to the insert below. Every
        // other one ends here, so a template somebody else changed is neither overwritten nor
        // stored a second time under the same name.
        if (e.status != TSatzSchreiben::Fehlt) {
            nicht << name;
            return 0;
        }
        // Deleted on another machine meanwhile: stored anew rather than lost.
    }
    return einfuegen();
}

const QString kNichtUebernommen = QStringLiteral("Am anderen Arbeitsplatz ge\u00E4ndert, nicht \u00FCbernommen: ");

} // namespace

std::function<void(int id)> &TZLFormularsammlung::VorDemErsetzen()
{
    // Handed out by reference so that a caller can set it; it starts out empty and is one for the
    // whole program, not one per collection object.
    static std::function<void(int)> vorDemErsetzen;
    return vorDemErsetzen;
}

QString TZLFormularsammlung::NichtUebernommenText() const
{
    return NichtUebernommen.isEmpty() ? QString()
                                      : kNichtUebernommen + MsgText(NichtUebernommen.join(QStringLiteral(", ")));
}

// Stores AFormular with its content under its collection and name. Returns the row's ID, 0 when
// the row was changed meanwhile (its name is then in NichtUebernommen), or -1 when nurNeu is set
// and the name is taken.
int TZLFormularsammlung::AddAFormular(bool nurNeu)
{
    NichtUebernommen.clear();
    db::Connection &c = DB();
    // Used twice: the keys name the columns to read and compare, the values are what gets written.
    // A column added here is therefore compared as well, but the INSERT below must name it too.
    const db::Params werte = {{QStringLiteral("Typ"), AFormular.Typ},           {QStringLiteral("Bemerkung"), AFormular.Bemerkung},
                              {QStringLiteral("Kategorie"), AFormular.Kategorie}, {QStringLiteral("Ersteller"), AFormular.Ersteller},
                              {QStringLiteral("GruppeA"), AFormular.GruppeA},   {QStringLiteral("GruppeB"), AFormular.GruppeB},
                              {QStringLiteral("Formular"), AFormular.FormularData.toUtf8()}};
    const QDate heute = os::Clock::today();
    const TFormularGelesen gelesen = formularLesen(c, AFormular.SammlungID, AFormular.Name, werte.keys());
    // A template asked for as new never replaces one another machine made under
    // that name after the name was found free.
    if (nurNeu && gelesen.ID > 0)
        return -1;
    // The row was read just above, so whatever stood under that name when the method was called is
    // replaced; only a change between that read and this write is refused. A replaced row keeps
    // its DatumE, while a new one gets today's date in both columns.
    return formularErsetzen(c, NichtUebernommen, gelesen, AFormular.Name, werte, {{QStringLiteral("DatumB"), heute}}, [&] {
        db::Params p = werte;
        p.insert(QStringLiteral("SammlungID"), AFormular.SammlungID);
        p.insert(QStringLiteral("Name"), AFormular.Name);
        p.insert(QStringLiteral("Datum"), heute);
        return int(c.insert(QStringLiteral("INSERT INTO Formulare (SammlungID, Name, TYP, Bemerkung, Kategorie, Ersteller, "
                                           "GruppeA, GruppeB, Formular, DatumE, DatumB) VALUES (:SammlungID, :Name, :Typ, "
                                           ":Bemerkung, :Kategorie, :Ersteller, :GruppeA, :GruppeB, :Formular, :Datum, :Datum)"),
                            p));
    });
}

QByteArray TZLFormularsammlung::FormularDaten(int aFormularID)
{
    return DB().scalar(QStringLiteral("SELECT Formular FROM Formulare WHERE ID = :FormularID"),
                       {{QStringLiteral("FormularID"), aFormularID}}).toByteArray();
}

// Stores the content and reports the outcome in a message itself. gelesen is the row as the caller
// read it; the older it is, the more changes of others it can notice. For a new row the properties
// come from AFormular, which must be filled beforehand; an existing row keeps its properties and
// gets only the content and DatumB.
bool TZLFormularsammlung::StreamToFormularsammlung(int aFormularID, const QByteArray &data, const QVariantMap &gelesen)
{
    NichtUebernommen.clear();
    const QString name = QStringLiteral("\"") + AFormular.Name + QStringLiteral("\"");
    const QDate heute = os::Clock::today();
    bool neu = aFormularID <= 0;
    int id = 0;
    try {
        // An ID of -1 becomes 0 here, which sends formularErsetzen straight to the insert.
        TFormularGelesen stand{qMax(aFormularID, 0), gelesen};
        // Without a state from the caller the present content serves as the comparison, so only a
        // change from this moment on is noticed.
        if (stand.ID > 0 && stand.werte.isEmpty())
            stand.werte.insert(QStringLiteral("Formular"), FormularDaten(stand.ID));
        id = formularErsetzen(DB(), NichtUebernommen, stand, AFormular.Name, {{QStringLiteral("Formular"), data}}, {{QStringLiteral("DatumB"), heute}}, [&] {
            // Set before the insert and not after it: an existing row may have been deleted
            // meanwhile, and both the error message in the catch and the final message then have
            // to speak of a new template.
            neu = true;
            return int(DB().insert(
                QStringLiteral("INSERT INTO Formulare (SammlungID, Name, TYP, Bemerkung, Kategorie, Ersteller, GruppeA, GruppeB, "
                               "Formular, DatumE, DatumB) VALUES (:SammlungID, :Name, :Typ, :Bemerkung, :Kategorie, :Ersteller, "
                               ":GruppeA, :GruppeB, :Formular, :Datum, :Datum)"),
                {{QStringLiteral("SammlungID"), AFormular.SammlungID}, {QStringLiteral("Name"), AFormular.Name},
                 {QStringLiteral("Typ"), AFormular.Typ}, {QStringLiteral("Bemerkung"), AFormular.Bemerkung},
                 {QStringLiteral("Kategorie"), AFormular.Kategorie}, {QStringLiteral("Ersteller"), AFormular.Ersteller},
                 {QStringLiteral("GruppeA"), AFormular.GruppeA}, {QStringLiteral("GruppeB"), AFormular.GruppeB},
                 {QStringLiteral("Formular"), data}, {QStringLiteral("Datum"), heute}}));
        });
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr,
                          neu ? QStringLiteral("Fehler beim Einf\u00FCgen des neuen Formulars")
                              : QStringLiteral("Fehler beim Formularupdate"),
                          MsgText(e.message()), QStringLiteral("W"));
        return false;
    }
    // A refused replacement comes back as 0, and NichtUebernommenText names the template in the
    // message.
    if (id <= 0) {
        ShowMessageDialog(nullptr, QStringLiteral("Formularupdate ") + name + QStringLiteral(" nicht gespeichert"),
                          NichtUebernommenText(), QStringLiteral("W"));
        return false;
    }
    if (!neu) {
        ShowMessageDialog(nullptr, QStringLiteral("Formularupdate ") + name + QStringLiteral(" gespeichert"), QString(),
                          QStringLiteral("I"));
        return true;
    }
    // Only a new row changes the current ID, also when it takes the place of a deleted one.
    AFormularID = id;
    ShowMessageDialog(nullptr, QStringLiteral("Formular ") + name + QStringLiteral(" neu eingef\u00FCgt"), QString(),
                      QStringLiteral("I"));
    return true;
}

bool TZLFormularsammlung::ExportFormularFile(int aFormularID, const QString &aFileName)
{
    // Written whole or not at all: a failed write leaves an existing file as it was.
    const QByteArray daten = FormularDaten(aFormularID);
    os::PrivateFile f(aFileName);
    // The commit comes last and only after the full number of bytes was taken, so a short write
    // returns false without touching the target.
    return f.open(QIODevice::WriteOnly) && f.write(daten) == daten.size() && f.commit();
}

// Takes name, type and grouping from the file name: "Zeugnis.NI.rtf" gives the name "Zeugnis.NI"
// and the type "RTF", and with empty arguments the category "Zeugnis" and GruppeA "NI", since the
// dot separates words. A file that cannot be opened leaves AFormular as it was; an empty one
// returns false after AFormular has been filled.
bool TZLFormularsammlung::ImportFormularFile(const QString &aFile, const QString &aKategorie, const QString &aGruppeA,
                                             const QString &aGruppeB)
{
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray daten = f.readAll();
    AFormular.Clear();
    // Single files go into collection 1, and the search for an existing template below is limited
    // to it.
    AFormular.SammlungID = 1;
    const QFileInfo fi(aFile);
    AFormular.Name = fi.completeBaseName();
    AFormular.Typ = fi.suffix().toUpper();
    const TFormularEinordnung e = FormularEinordnen(AFormular.Name, aKategorie, aGruppeA, aGruppeB);
    AFormular.Kategorie = e.Kategorie;
    AFormular.GruppeA = e.GruppeA;
    AFormular.GruppeB = e.GruppeB;
    if (daten.isEmpty())
        return false;
    // The same template of this collection is replaced, over its content as read
    // here; one of another collection stays.
    const TFormularGelesen gelesen =
        formularLesen(DB(), AFormular.SammlungID, AFormular.Name, {QStringLiteral("Formular")});
    return StreamToFormularsammlung(gelesen.ID > 0 ? gelesen.ID : -1, daten, gelesen.werte);
}

namespace {

// Each part added to the text puts its value into params in the same step, so placeholders and
// values stay in line; params must not be null. The opening condition holds for every row with an
// ID and lets each further part begin with AND. With only SammlungID 2 and NurMarkierte set the
// result is " WHERE ID IS NOT NULL AND SammlungID=:SammlungID AND M = :Mark".
QString exportBedingung(const TFormularExportFilter &filter, QVariantMap *params)
{
    auto gesetzt = [](const QString &v) { return !FilterWert(v).isEmpty(); };
    QString sql = QStringLiteral(" WHERE ID IS NOT NULL");
    if (filter.SammlungID > 0) {
        sql += QStringLiteral(" AND SammlungID=:SammlungID");
        params->insert(QStringLiteral("SammlungID"), filter.SammlungID);
    }
    const QList<std::tuple<QString, const char *, const char *>> felder = {
        {filter.Kategorie, " AND Kategorie = :Kategorie", "Kategorie"},
        {filter.Typ, " AND TYP = :FormularTyp", "FormularTyp"},
        {filter.GruppeA, " AND GruppeA = :GruppeA", "GruppeA"},
        {filter.GruppeB, " AND GruppeB = :GruppeB", "GruppeB"}};
    for (const auto &[wert, teil, name] : felder)
        if (gesetzt(wert)) {
            sql += QLatin1String(teil);
            params->insert(QLatin1String(name), wert);
        }
    if (filter.NurMarkierte) {
        sql += QStringLiteral(" AND M = :Mark");
        params->insert(QStringLiteral("Mark"), true);
    }
    return sql;
}

} // namespace

QString TZLFormularsammlung::ExportAbfrage(const TFormularExportFilter &filter, QVariantMap *params)
{
    return QStringLiteral("SELECT * FROM Formulare") + exportBedingung(filter, params) +
           QStringLiteral(" ORDER BY Kategorie,Name");
}

// Uses the same condition as ExportAbfrage, so the number fits what an export with this filter
// writes as long as the table does not change in between.
int TZLFormularsammlung::AnzahlExport(const TFormularExportFilter &filter)
{
    QVariantMap p;
    const QString where = exportBedingung(filter, &p);
    return DB().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare") + where, p, 0).toInt();
}

// ausserID leaves out the template's own row, so keeping its name during an edit is no clash. The
// answer holds only for the moment of the query; AddAFormular with nurNeu checks again when it
// stores.
bool TZLFormularsammlung::NameVergeben(int sammlungID, const QString &name, int ausserID)
{
    return DB().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare WHERE SammlungID = :S AND Name = :N AND ID <> :ID"),
                       {{QStringLiteral("S"), sammlungID}, {QStringLiteral("N"), name}, {QStringLiteral("ID"), ausserID}}, 0)
               .toInt() > 0;
}

// The mark is what NurMarkierte selects in an export. It is set directly, without a comparison
// with an earlier state and without moving DatumB.
bool TZLFormularsammlung::MarkSetzen(int aFormularID, bool mark)
{
    return DB().exec(QStringLiteral("UPDATE Formulare SET M = :M WHERE ID = :ID"),
                     {{QStringLiteral("M"), mark}, {QStringLiteral("ID"), aFormularID}}) > 0;
}

int TZLFormularsammlung::ExportSQLite(const QString &aExportFile, const TFormularExportFilter &filter)
{
    QVariantMap p;
    // The query runs before the target is written, so an error in it leaves the file alone.
    db::Rows rows = DB().query(ExportAbfrage(filter, &p), p);
    int n = 0;
    const bool ersetzt = ZLSQLiteExportSchreiben(aExportFile, [&](db::Connection &out) {
        // The table has more columns than kSpalten fills. ID is one of them: SQLite assigns it
        // anew, so the IDs of this database do not go into the file, and a later import finds
        // templates by collection and name.
        out.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"Formulare\" (\"ID\" INTEGER PRIMARY KEY, \"FormularNr\" INTEGER, "
            "\"FormularCode\" VARCHAR(100), \"SammlungID\" INTEGER, \"Kategorie\" VARCHAR(100), \"Gruppe\" VARCHAR(100), "
            "\"GruppeID\" INTEGER, \"ParentID\" INTEGER, \"Name\" VARCHAR(100), \"TYP\" VARCHAR(10), \"Formular\" BLOB, "
            "\"Bemerkung\" TEXT, \"Vorschrift\" VARCHAR(100), \"Aktiv\" BOOLEAN, \"Standard\" BOOLEAN, \"POS\" INTEGER, "
            "\"M\" BOOLEAN, \"DatumE\" DATETIME, \"DatumB\" DATETIME, \"Ersteller\" VARCHAR(100), \"GruppeA\" VARCHAR(25), "
            "\"GruppeB\" VARCHAR(25))"));
        QStringList spalten, marken;
        for (const char *s : kSpalten) {
            spalten << QStringLiteral("\"%1\"").arg(QLatin1String(s));
            marken << QLatin1Char(':') + QLatin1String(s);
        }
        const QString insert = QStringLiteral("INSERT INTO \"Formulare\" (%1) VALUES (%2)")
                                   .arg(spalten.join(QStringLiteral(", ")), marken.join(QStringLiteral(", ")));
        // Bound by column name through wert, so the order of the columns in SELECT * does not
        // matter.
        while (rows.next()) {
            db::Params werte;
            for (const char *s : kSpalten)
                werte.insert(QLatin1String(s), wert(rows, s));
            out.exec(insert, werte);
            ++n;
        }
    });
    if (!ersetzt)
        throw db::Error(db::ErrorCode::AccessDenied, QStringLiteral("Die Datei kann nicht geschrieben werden: ") + aExportFile);
    return n;
}

// Works in three stages: read the whole file and the matching rows here, ask once, then write
// everything in one transaction. Returns the number of rows written, or -1 when the file was not
// usable or the user cancelled; database errors while reading or writing go to the caller.
int TZLFormularsammlung::ImportSQLite(const QString &aFilename)
{
    if (!QFileInfo::exists(aFilename))
        return -1;
    const QString password = OpenSQLiteWithPassword(aFilename);
    if (password == QLatin1String(CancelPassword))
        return -1;
    std::unique_ptr<db::Connection> file;
    try {
        file = password.isEmpty() ? db::Connection::openPlainFile(aFilename, true)
                                  : db::Connection::openFile(aFilename, db::KeyRequest{{password}, {}}, true);
    } catch (const db::Error &e) {
        // With a password the failure is explained here. Without one the empty pointer goes on to
        // the next check, which gives the same message as for a file without the table.
        if (!password.isEmpty()) {
            ShowMessageDialog(nullptr, QStringLiteral("Formularsammlung"),
                              QStringLiteral("Die Datei \"") + MsgText(QFileInfo(aFilename).fileName()) +
                                  QStringLiteral("\" konnte mit diesem Kennwort nicht ge\u00F6ffnet werden.<br><br>") +
                                  MsgText(e.message()),
                              QStringLiteral("W"));
            return -1;
        }
        file.reset();
    }
    if (!file || !file->tableExists(QStringLiteral("Formulare"))) {
        ShowMessageDialog(nullptr, QStringLiteral("Formularsammlung"),
                          QStringLiteral("Die Datei \"") + MsgText(QFileInfo(aFilename).fileName()) +
                              QStringLiteral("\" enth\u00E4lt keine verwendbaren Formulare."),
                          QStringLiteral("I"));
        return -1;
    }
    // The dates of a template go along with it; every other column is compared
    // with the row here as read before the question.
    QStringList verglichen;
    for (const char *s : kSpalten)
        if (qstrcmp(s, "DatumE") != 0 && qstrcmp(s, "DatumB") != 0)
            verglichen << QLatin1String(s);
    // werte holds the compared columns of one row of the file, daten its two dates, and hier the
    // matching row of this database, with ID 0 when there is none.
    struct Zeile {
        db::Params werte, daten;
        TFormularGelesen hier;
    };
    QList<Zeile> zeilen;
    int vorhanden = 0;
    db::Connection &c = DB();
    db::Rows q = file->query(QStringLiteral("SELECT * FROM Formulare"));
    while (q.next()) {
        Zeile z;
        // The condition picks the map to insert into, so each column lands in exactly one of the
        // two and together they hold all of kSpalten. The insert further down depends on that, as
        // it needs a value for every placeholder.
        for (const char *s : kSpalten)
            (verglichen.contains(QLatin1String(s)) ? z.werte : z.daten).insert(QLatin1String(s), wert(q, s));
        z.hier = formularLesen(c, z.werte.value(QStringLiteral("SammlungID")).toInt(),
                               z.werte.value(QStringLiteral("Name")).toString(), verglichen);
        if (z.hier.ID > 0)
            ++vorhanden;
        zeilen << z;
    }
    // Asked only when something would be replaced. Any answer but the first button ends here,
    // before anything has been written.
    if (vorhanden > 0 &&
        ShowChoiceDialog(nullptr, QStringLiteral("Formulare ersetzen?"),
                         QStringLiteral("%1 Formular(e) der Datei sind bereits in der Formularsammlung vorhanden und werden "
                                        "durch die Fassung aus der Datei ersetzt.")
                             .arg(vorhanden),
                         QStringLiteral("Formulare ersetzen|Abbrechen")) != 1)
        return -1;
    QStringList spalten, marken;
    for (const char *s : kSpalten) {
        spalten << QLatin1String(s);
        marken << QLatin1Char(':') + QLatin1String(s);
    }
    NichtUebernommen.clear();
    int n = 0;
    // One transaction for the whole file: an exception leaves before the commit. A refused
    // template is no exception; it is noted by name and the loop goes on with the next row.
    db::Transaction tx(c);
    for (qsizetype i = 0; i < zeilen.size(); ++i) {
        const Zeile z = zeilen.at(i);
        const int id = formularErsetzen(c, NichtUebernommen, z.hier, z.werte.value(QStringLiteral("Name")).toString(),
                                        z.werte, z.daten, [&] {
            db::Params alle = z.werte;
            alle.insert(z.daten);
            return int(c.insert(QStringLiteral("INSERT INTO Formulare (%1) VALUES (%2)")
                                    .arg(spalten.join(QStringLiteral(", ")), marken.join(QStringLiteral(", "))),
                                alle));
        });
        if (id <= 0)
            continue;
        ++n;
        // A later row of the file with the same name goes over what this one wrote.
        for (qsizetype j = i + 1; j < zeilen.size(); ++j)
            if (z.hier.ID > 0 && zeilen.at(j).hier.ID == z.hier.ID)
                zeilen[j].hier = {id, z.werte};
    }
    tx.commit();
    return n;
}

// The import with its closing message. A result of -1 from ImportSQLite passes without one, as the
// user has cancelled or has already been told; a file with no rows gives 0 and is reported. If
// templates were refused, their names are added and the message becomes a warning.
int TZLFormularsammlung::ImportFile(const QString &aFile, QWidget *owner)
{
    int n = -1;
    try {
        n = ImportSQLite(aFile);
    } catch (const db::Error &e) {
        ShowMessageDialog(owner, QStringLiteral("Fehler beim Einlesen der Formularsammlung"), MsgText(e.message()),
                          QStringLiteral("W"));
        return -1;
    }
    if (n >= 0)
        ShowMessageDialog(owner, QStringLiteral("Formularsammlung eingelesen"),
                          QStringLiteral("%1 Formular(e) aus der Datei <b>%2</b> wurden in die Formularsammlung "
                                         "\u00FCbernommen.")
                                  .arg(n)
                                  .arg(MsgText(QFileInfo(aFile).fileName())) +
                              (NichtUebernommen.isEmpty() ? QString() : QStringLiteral("<br><br>") + NichtUebernommenText()),
                          NichtUebernommen.isEmpty() ? QStringLiteral("I") : QStringLiteral("W"));
    return n;
}
