/*
 * Moves pupil rows between table Schueler and the program, in three ways. The loaders clear the
 * shared gSchueler and fill it through one column map, whether the row comes from a query, a
 * QSqlRecord or a callback. For a change to many pupils, SchuelerVorherLesen reads them with their
 * old values, SchuelerSchreiben writes them one by one against those values, and TSchuelerLauf
 * reports the outcome. Imported rows get defaults from SetSchuelerDefaults and are put in order by
 * NormalizeSchuelerRecord. Queries without a connection argument use the bound connection, else
 * the data module's.
 */
#include "records/ZLSchuelerDB.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/formats/Codepage.h"
#include "platform/os/Clock.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"

#include <QHash>
#include <QSqlField>
#include <QSqlRecord>
#include <cmath>

// Several statements below spell the table name out instead of using this constant, so a new name
// has to be entered there too.
const QString SchuelerTabelle = QStringLiteral("Schueler");

namespace {

// Not owned here. Null means that the data module's connection is used.
db::Connection *s_connection = nullptr;
// Callbacks into the exchange windows; until SetSchuelerFenster fills them, the Show functions
// below return false.
SchuelerFenster s_fenster;

// ---------------------------------------------------------------- reading values

QString textOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    // Bytes go through the codepage helper, because QVariant::toString() would read them as UTF-8
    // only.
    if (v.typeId() == QMetaType::QByteArray)
        return formats::fromUtf8OrWindows1252(v.toByteArray());
    return v.toString();
}

// The result is either a date after 31 December 1899 or invalid, so callers need to ask only
// isValid(). Text is cut to ten characters first: "2010-08-01T00:00:00" is read as "2010-08-01".
QDate dateOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    QDate d;
    if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else
        d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    // Day 1 or less of the old calendar count is no date.
    return d.isValid() && d > QDate(1899, 12, 31) ? d : QDate();
}

QTime timeOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    const QString text = v.toString();
    QTime t = QTime::fromString(text, Qt::ISODate);
    // Text holding a full date and time is no plain time, so it gets a second try:
    // "1899-12-30T07:45:00" gives 07:45.
    if (!t.isValid() && text.contains(QLatin1Char('T')))
        t = QDateTime::fromString(text, Qt::ISODate).time();
    return t;
}

// Keeps two cases apart: 0 for a null column, -1 for text that is no whole number, the empty text
// included. " 12 " gives 12.
int snrOf(const QVariant &v)
{
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toInt();
    default: {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? n : -1;
    }
    }
}

// ---------------------------------------------------------------- the column map

enum class Art { Text, Int, Bool, Date, Time, Snr, Geld };

// One column of the table and the field it fills. Entries of Art::Snr and Art::Geld carry no
// member pointer; uebernehmen writes SNR and Beitrag by name. A new Art needs its own case in that
// switch.
struct Zuordnung {
    const char *spalte;
    Art art;
    // Where the value goes; exactly one is set, by art.
    QString TZLSchueler::*text = nullptr;
    int TZLSchueler::*zahl = nullptr;
    bool TZLSchueler::*flag = nullptr;
    QDate TZLSchueler::*datum = nullptr;
    QTime TZLSchueler::*zeit = nullptr;
    // An alternative column: read after the main one, taken only when not empty.
    bool alternative = false;
};

// This helper and the four after it tie each Art to a member pointer of the fitting type, so an
// entry that sends, say, a date column to a text field does not compile. Only text entries can be
// alternatives, as uebernehmen looks at that mark for text alone.
Zuordnung T(const char *s, QString TZLSchueler::*f, bool alt = false)
{
    Zuordnung z{s, Art::Text};
    z.text = f;
    z.alternative = alt;
    return z;
}
Zuordnung I(const char *s, int TZLSchueler::*f)
{
    Zuordnung z{s, Art::Int};
    z.zahl = f;
    return z;
}
Zuordnung B(const char *s, bool TZLSchueler::*f)
{
    Zuordnung z{s, Art::Bool};
    z.flag = f;
    return z;
}
Zuordnung D(const char *s, QDate TZLSchueler::*f)
{
    Zuordnung z{s, Art::Date};
    z.datum = f;
    return z;
}
Zuordnung Z(const char *s, QTime TZLSchueler::*f)
{
    Zuordnung z{s, Art::Time};
    z.zeit = f;
    return z;
}

// One map for every loader, so a pupil prints alike wherever it was loaded from.
// Note: the field SchulempfehlungKM is kept in column SchulempfehlungRM.
const std::vector<Zuordnung> &spaltenKarte()
{
    using S = TZLSchueler;
    // The order counts, because uebernehmen works through the entries from top to bottom. An
    // alternative such as "ZugangVon" must stand after its main column "Zugangschule"; the other
    // way round, an empty main column would wipe out the alternative's text. "ID" and "SID" fill
    // the same field, and in a row with both, SID wins. Fields without an entry are not touched by
    // the loaders here.
    static const std::vector<Zuordnung> karte = {
        I("ID", &S::ID),
        I("SID", &S::ID),
        T("GUID", &S::GUID),
        Zuordnung{"SNR", Art::Snr},
        T("PIDCode", &S::PIDCode),
        B("MLock", &S::MLocked),
        T("Schulform", &S::Schulform),
        I("Stufe", &S::Stufe),
        T("Geschlecht", &S::Geschlecht),
        T("Name", &S::Name),
        T("Vorname", &S::Vorname),
        T("Klasse", &S::Klasse),
        T("Gruppe", &S::Gruppe),
        T("Profil", &S::Profil),
        I("ProfilNr", &S::ProfilNr),
        D("Geburtsdatum", &S::Geburtsdatum),
        T("Geburtsort", &S::Geburtsort),
        T("Herkunftsland", &S::Herkunftsland),
        T("Kreis", &S::Kreis),
        T("Staat", &S::Staat),
        T("Staat2", &S::Staat2),
        T("Religion", &S::Religion),
        T("Strasse", &S::Strasse),
        T("HausNr", &S::HausNr),
        T("PLZ", &S::PLZ),
        T("Ort", &S::Ort),
        T("Ortsteil", &S::Ortsteil),
        T("Telefon", &S::Telefon),
        T("Telefon2", &S::Telefon2),
        T("Telefon3", &S::Telefon3),
        T("Fax", &S::Fax),
        T("EMail", &S::EMail),
        T("Schulempfehlung", &S::Schulempfehlung),
        T("SchulempfehlungTR", &S::SchulempfehlungTR),
        T("SchulempfehlungEW", &S::SchulempfehlungEW),
        T("SchulempfehlungSW", &S::SchulempfehlungSW),
        T("SchulempfehlungAM", &S::SchulempfehlungAM),
        T("SchulempfehlungRM", &S::SchulempfehlungKM),
        I("Einschuljahr", &S::Einschuljahr),
        D("Einschuldatum", &S::Einschuldatum),
        T("Einschulschule", &S::Einschulschule),
        D("Zugangdatum", &S::Zugangdatum),
        T("Zugangschule", &S::Zugangschule),
        T("ZugangVon", &S::Zugangschule, true),
        I("Zugangstufe", &S::Zugangstufe),
        D("Abgangdatum", &S::Abgangdatum),
        T("Abgangschule", &S::Abgangschule),
        T("AbgangNach", &S::Abgangschule, true),
        I("Abgangstufe", &S::Abgangstufe),
        T("Abschluss", &S::Abschluss),
        B("NV", &S::NV),
        T("Ausbildungsberuf", &S::AusbildungsberufKZ),
        T("Ausbildungsbetrieb", &S::Ausbildungsbetrieb),
        T("Wiederholungen", &S::Wiederholungen),
        T("Religionsunterricht", &S::Relikurs),
        T("Muttersprache", &S::Muttersprache),
        T("Fremdsprachen", &S::Fremdsprachen),
        T("WPF", &S::WPF),
        T("WF", &S::WF),
        T("AG", &S::AG),
        T("AGS", &S::AG, true),
        T("FU", &S::FU),
        T("FOE", &S::FU, true),
        T("KursDE", &S::KursDE),
        T("KursMA", &S::KursMA),
        T("KursFS1", &S::KursFS1),
        T("KursFS2", &S::KursFS2),
        T("KursNW", &S::KursNW),
        T("Ganztagsangebote", &S::Ganztagsangebote),
        T("Klassenlehrer", &S::Klassenlehrer),
        T("Betreuer", &S::Betreuer),
        T("Versetzungsvermerk", &S::Versetzungsvermerk),
        T("OEPNV", &S::Linie),
        T("Linie", &S::Linie, true),
        T("Haltestelle", &S::Haltestelle),
        T("EB1Kategorie", &S::EB1Kategorie),
        T("EB1Anrede", &S::EB1Anrede),
        T("EB1Vorname", &S::EB1Vorname),
        T("EB1Name", &S::EB1Name),
        T("EB1Strasse", &S::EB1Strasse),
        T("EB1Ort", &S::EB1Ort),
        T("EB1Telefon", &S::EB1Telefon),
        T("EB1Telefon2", &S::EB1Telefon2),
        T("EB1Fax", &S::EB1Fax),
        T("EB1EMail", &S::EB1EMail),
        T("EB1Bemerkung", &S::EB1Bemerkung),
        T("EB2Kategorie", &S::EB2Kategorie),
        T("EB2Anrede", &S::EB2Anrede),
        T("EB2Vorname", &S::EB2Vorname),
        T("EB2Name", &S::EB2Name),
        T("EB2Strasse", &S::EB2Strasse),
        T("EB2Ort", &S::EB2Ort),
        T("EB2Telefon", &S::EB2Telefon),
        T("EB2Telefon2", &S::EB2Telefon2),
        T("EB2Fax", &S::EB2Fax),
        T("EB2EMail", &S::EB2EMail),
        T("EB2Bemerkung", &S::EB2Bemerkung),
        B("MFahrschueler", &S::Fahrschueler),
        B("MIK", &S::Inklusion),
        B("MHBG", &S::Hochbegabt),
        B("MVorklasse", &S::Vorklasse),
        B("MSprachlernklasse", &S::Sprachlernklasse),
        B("MRueckstellung", &S::Rueckstellung),
        B("MFotoerlaubnis", &S::Fotoerlaubnis),
        B("MImpfnachweis", &S::Impfnachweis),
        B("MMittagessen", &S::Mittagessen),
        I("AnzahlGeschwister", &S::Geschwisterzahl),
        Zuordnung{"Monatsbeitrag", Art::Geld},
        Z("Ankommzeit", &S::Ankommzeit),
        Z("Abholzeit", &S::Abholzeit),
        T("Bemerkung", &S::Bemerkung),
    };
    return karte;
}

// For each entry of the map, the position of its column among the row's `count`
// columns, named by `nameAt` (-1: none). Names compare without regard to case.
template <typename NameAt>
std::vector<int> spaltenPositionen(int count, NameAt nameAt)
{
    // Built once from the fixed map: lower-case column name to entry numbers. A list per name lets
    // several entries read the same column.
    static const QHash<QString, std::vector<int>> eintraege = [] {
        QHash<QString, std::vector<int>> h;
        const std::vector<Zuordnung> &karte = spaltenKarte();
        for (int i = 0; i < int(karte.size()); ++i)
            h[QString::fromLatin1(karte[i].spalte).toLower()].push_back(i);
        return h;
    }();
    // Indexed like the map, not like the row. With the columns SID and Name, the entry for "ID"
    // stays -1, the one for "SID" gets 0 and the one for "Name" gets 1.
    std::vector<int> positionen(spaltenKarte().size(), -1);
    for (int i = 0; i < count; ++i) {
        const auto it = eintraege.constFind(nameAt(i).toLower());
        if (it == eintraege.cend())
            continue;
        for (int eintrag : it.value())
            if (positionen[eintrag] < 0) // the first column of a name counts, as by name
                positionen[eintrag] = i;
    }
    return positionen;
}

// The positions of a row's columns for the map, and whether it names the pupil.
struct Spalten {
    // Parallel to spaltenKarte(): for each entry the column index in the row, or -1.
    std::vector<int> positionen;
    // True only when both Name and Vorname are among the columns; LoadSchuelerFromRow refuses a
    // row without them.
    bool mitNamen = false;
};

template <typename NameAt>
Spalten spaltenVon(int count, NameAt nameAt)
{
    Spalten s;
    s.positionen = spaltenPositionen(count, nameAt);
    bool name = false, vorname = false;
    for (int i = 0; i < count; ++i) {
        const QString n = nameAt(i);
        name = name || n.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0;
        vorname = vorname || n.compare(QLatin1String("Vorname"), Qt::CaseInsensitive) == 0;
    }
    s.mitNamen = name && vorname;
    return s;
}

// The map's positions among these columns. A list loads one pupil per printed row,
// every row with the same columns: the positions of the last columns are kept.
const Spalten &spaltenVon(const QStringList &columns)
{
    // Kept per thread, so no lock is needed. The returned reference points into this store, and
    // its content changes when the same thread asks for other columns.
    thread_local QStringList bekannt;
    thread_local Spalten spalten;
    thread_local bool gefuellt = false;
    // The separate mark is needed for an empty column list: it equals the initial bekannt, and
    // without the mark the caller would get a position vector with no entries, which uebernehmen
    // then indexes.
    if (!gefuellt || columns != bekannt) {
        spalten = spaltenVon(int(columns.size()), [&columns](int i) { return columns.at(i); });
        bekannt = columns;
        gefuellt = true;
    }
    return spalten;
}

// Walks the map, not the row, and converts each column found by its Art; a column the row lacks
// leaves its field alone. The positions must have been worked out for the same columns that
// valueAt indexes. The default for Fremdsprachen comes after the loop because it needs Stufe and
// the recorded languages: in "NI", Stufe 3 with no language gets "EN", Stufe 5 stays empty.
template <typename ValueAt>
void uebernehmen(const std::vector<int> &positionen, ValueAt valueAt, TZLSchueler &s)
{
    const std::vector<Zuordnung> &karte = spaltenKarte();
    for (size_t eintrag = 0; eintrag < karte.size(); ++eintrag) {
        const Zuordnung &z = karte[eintrag];
        const int index = positionen[eintrag];
        if (index < 0)
            continue;
        const QVariant v = valueAt(index);
        switch (z.art) {
        case Art::Text: {
            const QString text = textOf(v);
            // A main column is copied even when empty; an alternative replaces it only with real
            // text.
            if (!z.alternative || !text.isEmpty())
                s.*z.text = text;
            break;
        }
        case Art::Int:
            // A null column gives 0 here, and false for flags.
            s.*z.zahl = v.toInt();
            break;
        case Art::Bool:
            s.*z.flag = v.toBool();
            break;
        case Art::Date:
            s.*z.datum = dateOf(v);
            break;
        case Art::Time:
            s.*z.zeit = timeOf(v);
            break;
        case Art::Snr:
            s.SNR = snrOf(v);
            break;
        case Art::Geld:
            // 45.5 becomes 455000. Rounding matters, since a double often lies just below the
            // decimal amount and truncation would lose a unit.
            s.Beitrag = v.isNull() ? 0 : qint64(std::llround(v.toDouble() * 10000.0));
            break;
        }
    }
    // Primary-school pupils in Lower Saxony learn English when nothing else is recorded.
    if (s.Fremdsprachen.isEmpty() && s.Stufe >= 1 && s.Stufe <= 4 && gSchule &&
        gSchule->bundesland == QLatin1String("NI"))
        s.Fremdsprachen = QStringLiteral("EN");
}

// Works the positions out anew on each call, unlike the path through spaltenVon, which keeps them
// for repeated columns.
void uebernehmen(const QSqlRecord &row, TZLSchueler &s)
{
    const std::vector<int> positionen = spaltenPositionen(row.count(), [&row](int i) { return row.fieldName(i); });
    uebernehmen(positionen, [&row](int i) { return row.value(i); }, s);
}

// Applies the same lower limit as dateOf, so a date that would not be read back is bound as a null
// of type date.
QVariant dateValue(const QDate &d)
{
    return d.isValid() && d > QDate(1899, 12, 31) ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// Expects gSchueler to exist and to be cleared already; the two LoadSchueler functions see to
// both. Returns false when there is no such pupil or after an error it has shown, and throws only
// when LaufAbbrechen says that the whole run must stop.
bool ladenAus(int id, db::Connection &connection)
{
    try {
        // Every column, named: a run that loads pupil after pupil prepares the
        // statement once. A copy: the connection may forget its list while querying.
        const QStringList spalten = connection.keptColumns(SchuelerTabelle);
        // Column list and finished statement are kept per thread and rebuilt only when the list
        // changes, so that the statement text stays the same from pupil to pupil.
        thread_local QStringList bekannt;
        thread_local QString abfrage;
        if (abfrage.isEmpty() || spalten != bekannt) {
            QStringList namen;
            for (const QString &spalte : spalten)
                namen << db::Dialect::identifier(spalte);
            abfrage = QStringLiteral("SELECT ") + namen.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                      SchuelerTabelle + QStringLiteral(" WHERE ID=:SID");
            bekannt = spalten;
        }
        // Without a column list the kept statement is passed over and every column is asked for
        // with an asterisk.
        db::Rows q = connection.query(spalten.isEmpty() ? QStringLiteral("SELECT * FROM ") + SchuelerTabelle +
                                                              QStringLiteral(" WHERE ID=:SID")
                                                        : abfrage,
                                      {{QStringLiteral("SID"), id}});
        if (!q.next())
            return false;
        // After an asterisk the column names are known only from the result, so the positions must
        // come from its record.
        if (spalten.isEmpty()) {
            uebernehmen(q.record(), *gSchueler);
        } else {
            // The columns as named: the map's positions among them are kept.
            const QSqlRecord row = q.record();
            uebernehmen(spaltenVon(spalten).positionen, [&row](int i) { return row.value(i); }, *gSchueler);
        }
        return true;
    } catch (const db::Error &e) {
        // An error in the middle of copying must not leave a partly filled pupil behind.
        gSchueler->Clear();
        // No pupil can be read after it either: the caller's run stops and says so.
        if (LaufAbbrechen(e))
            throw;
        ShowMessageDialog(nullptr, QStringLiteral("Fehler beim Laden der Schülerdaten"),
                          QStringLiteral("Schüler ID: ") + QString::number(id) + QStringLiteral("<br><br>") +
                              MsgText(e.message()),
                          QStringLiteral("W"), QStringLiteral("signal"));
        return false;
    }
}

// The bound connection, else the data module's open database.
db::Connection *offeneVerbindung()
{
    // A bound connection goes first and is returned without asking whether the data module is
    // open.
    if (s_connection)
        return s_connection;
    return gProg && gProg->DBOpen && dmData ? dmData->Connection() : nullptr;
}

// For queries whose result could not show that no database is open: throws where offeneVerbindung
// gives null.
db::Connection &verbindung()
{
    db::Connection *c = offeneVerbindung();
    if (!c)
        throw db::Error(db::ErrorCode::General, QStringLiteral("Keine Datenbank geöffnet"));
    return *c;
}

} // namespace

// Sets the connection, not the table; nullptr goes back to the data module's. Only the pointer is
// kept, so it has to be reset before the connection is destroyed.
void SetSchuelerTabelle(db::Connection *connection)
{
    s_connection = connection;
}

db::Connection *SchuelerConnection()
{
    // Null when no database is open, so callers have to check it.
    return offeneVerbindung();
}

// Each filter that is set narrows the count further. An empty text or "<ALLE>" in any case means
// no filter, and so does a stufe of 0 or less. "GY", 5 and "<alle>" filter by Schulform and Stufe
// only.
int SchuelerAnzahl(const QString &schulform, int stufe, const QString &klasse)
{
    const QString alle = QStringLiteral("<ALLE>");
    const QString form = schulform.toUpper() == alle ? QString() : schulform;
    const QString kl = klasse.toUpper() == alle ? QString() : klasse;
    // The condition on ID gives the statement its WHERE, so every filter can simply be appended
    // with AND.
    QString sql = QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Schueler WHERE ID IS NOT NULL");
    db::Params params;
    if (!form.isEmpty()) {
        sql += QStringLiteral(" AND Schulform=:Schulform");
        params.insert(QStringLiteral("Schulform"), form);
    }
    if (stufe > 0) {
        sql += QStringLiteral(" AND Stufe=:Stufe");
        params.insert(QStringLiteral("Stufe"), stufe);
    }
    // Not a class but the pupils marked in column M; compared exactly, so "<m>" would be looked up
    // as a class name.
    if (kl == QLatin1String("<M>")) {
        sql += QStringLiteral(" AND M=:MarkTrue");
        params.insert(QStringLiteral("MarkTrue"), true);
    } else if (!kl.isEmpty()) {
        sql += QStringLiteral(" AND Klasse=:Klasse");
        params.insert(QStringLiteral("Klasse"), kl);
    }
    return verbindung().scalar(sql, params, 0).toInt();
}

// True when at least one pupil has the same Name, Vorname and Geburtsdatum. Throws db::Error when
// no database is open.
bool SchuelerExists(const QString &name, const QString &vorname, const QDate &geburtsdatum)
{
    db::Rows q = verbindung().query(QStringLiteral("SELECT ID FROM ") + SchuelerTabelle +
                                         QStringLiteral(" WHERE Name = :Name AND Vorname = :Vorname"
                                                        " AND Geburtsdatum = :Geburtsdatum"),
                                     {{QStringLiteral("Name"), name},
                                      {QStringLiteral("Vorname"), vorname},
                                      {QStringLiteral("Geburtsdatum"), dateValue(geburtsdatum)}});
    return q.next();
}

// Text that is no number gives 0 here, not the -1 of snrOf, because toInt() is applied directly.
int GetSchuelerSNR(int id)
{
    return verbindung()
        .scalar(QStringLiteral("SELECT SNR FROM Schueler WHERE ID=:SID"), {{QStringLiteral("SID"), id}}, 0)
        .toInt();
}

bool LoadSchueler(int id)
{
    if (!gSchueler)
        return false;
    // Cleared before the connection is looked up, so the previous pupil does not stay in place
    // when no database is open.
    gSchueler->Clear();
    db::Connection *c = offeneVerbindung();
    return c ? ladenAus(id, *c) : false;
}

// Uses the given connection and ignores the bound one.
bool LoadSchueler(int id, db::Connection &connection)
{
    if (!gSchueler)
        return false;
    gSchueler->Clear();
    return ladenAus(id, connection);
}

bool LoadSchuelerFromDataSet(const QSqlRecord &row)
{
    if (!gSchueler)
        return false;
    // The clearing comes before the check for the names, so a refused row leaves an empty pupil,
    // not the last one.
    gSchueler->Clear();
    if (!row.contains(QStringLiteral("Name")) || !row.contains(QStringLiteral("Vorname")))
        return false;
    uebernehmen(row, *gSchueler);
    return true;
}

bool LoadSchuelerFromRow(const QStringList &columns, const std::function<QVariant(int)> &valueAt)
{
    if (!gSchueler)
        return false;
    gSchueler->Clear();
    // A reference into the thread's kept positions: valueAt, called while they are in use, must
    // not load a row with other columns on this thread.
    const Spalten &spalten = spaltenVon(columns);
    if (!spalten.mitNamen)
        return false;
    uebernehmen(spalten.positionen, valueAt, *gSchueler);
    return true;
}

// ---------------------------------------------------------------- one change for many pupils

std::function<void()> &SchuelerLaufNachDemLesen()
{
    // Empty unless a caller assigns it through the returned reference. SchuelerSchreiben calls it
    // once before its first write, when the pupils have been read but nothing has changed yet.
    static std::function<void()> haken;
    return haken;
}

// Reads the pupils a run is to change, with the present values of the columns in spalten. The
// condition and the column names become part of the statement as they stand; values belong in p.
QList<TSchuelerVorher> SchuelerVorherLesen(db::Connection &c, const QString &bedingung, const db::Params &p,
                                           const QStringList &spalten)
{
    QList<TSchuelerVorher> liste;
    // Both texts go into one arg() call, which replaces them in a single pass; with two calls, a
    // "%2" inside the first text would be replaced as well.
    db::Rows q = c.query(QStringLiteral("SELECT ID, Name, Vorname, Klasse, MLock%1 FROM Schueler WHERE %2 ORDER BY Name, Vorname, ID")
                             .arg(spalten.isEmpty() ? QString() : QStringLiteral(", ") + spalten.join(QStringLiteral(", ")),
                                  bedingung),
                         p);
    while (q.next()) {
        TSchuelerVorher s;
        s.ID = q.value(0).toInt();
        // Column 1 is Name and 2 is Vorname, so the display name reads "Anna Muster (5a)", or
        // without brackets when there is no class.
        s.Name = textOf(q.value(2)) + QLatin1Char(' ') + textOf(q.value(1));
        const QString klasse = textOf(q.value(3));
        if (!klasse.isEmpty())
            s.Name += QStringLiteral(" (") + klasse + QLatin1Char(')');
        s.Gesperrt = q.value(4).toBool();
        // The extra columns follow the five fixed ones: with Stufe and Profil asked for, value(5)
        // is Stufe and value(6) is Profil. They are kept unconverted for the comparison when
        // writing.
        for (int i = 0; i < spalten.size(); ++i)
            s.Gelesen.insert(spalten.at(i), q.value(5 + i));
        liste << s;
    }
    return liste;
}

// Writes the same values to each pupil, one record at a time. No transaction is opened around the
// whole run, and an ending by the user or by an error keeps the outcomes collected so far in the
// result.
TSchuelerLauf SchuelerSchreiben(db::Connection &c, const QList<TSchuelerVorher> &schueler, const db::Params &werte,
                                const QString &was)
{
    if (SchuelerLaufNachDemLesen())
        SchuelerLaufNachDemLesen()();
    TSchuelerLauf lauf;
    const int gesamt = int(schueler.size());
    TZLFortschritt fortschritt(was, gesamt);
    for (int i = 0; i < gesamt; ++i) {
        const TSchuelerVorher &s = schueler.at(i);
        // Asked from the second pupil on, before he is handled. Cancelled at i = 4 of 10, four
        // pupils are done and 10 - 4 = 6 not reached.
        if (i > 0 && !fortschritt.Schritt()) {
            lauf.Abbruch = QStringLiteral("Abgebrochen");
            lauf.NichtErreicht = gesamt - i;
            break;
        }
        // Locked when the list was read: no write is tried. A lock found only while writing goes
        // to Gesperrt, so the report can tell the two apart.
        if (s.Gesperrt) {
            lauf.GesperrtVorher << s.Name;
            continue;
        }
        const db::Params aenderungen = GeaenderteWerte(s.Gelesen, werte);
        try {
            const TSatzErgebnis e = SatzSchreiben(c, SchuelerTabelle, s.ID, s.Gelesen, aenderungen);
            // Every outcome needs its case here; one without it would leave the pupil out of the
            // report.
            switch (e.status) {
            case TSatzSchreiben::Geschrieben:
                lauf.Geschrieben << s.Name;
                break;
            case TSatzSchreiben::Unveraendert:
                ++lauf.Unveraendert;
                break;
            case TSatzSchreiben::Gesperrt:
                lauf.Gesperrt << s.Name;
                break;
            case TSatzSchreiben::Fehlt:
                lauf.Geloescht << s.Name;
                break;
            case TSatzSchreiben::Geaendert:
                lauf.Geaendert << s.Name;
                break;
            }
        } catch (const db::Error &e) {
            // This break stands outside the switch and ends the loop over the pupils. The pupil
            // whose write failed counts as not reached. Any other error is noted for this pupil
            // alone, and the run goes on.
            if (LaufAbbrechen(e)) {
                // Nothing more can be written now: the run says what it did.
                lauf.Abbruch = e.message();
                lauf.NichtErreicht = gesamt - i;
                break;
            }
            lauf.Fehler << s.Name + QStringLiteral(": ") + e.message();
        }
    }
    return lauf;
}

QStringList TSchuelerLauf::Zeilen() const
{
    const QString namen = QStringLiteral(", ");
    QStringList z;
    // This line appears even for 0 pupils; the ones after it only when they have something to say.
    z << QStringLiteral("Geändert: %1 Schüler").arg(Geschrieben.size());
    if (Unveraendert > 0)
        z << QStringLiteral("Schon so eingetragen: %1 Schüler").arg(Unveraendert);
    if (!GesperrtVorher.isEmpty())
        z << QStringLiteral("Nicht geändert, gesperrt: ") + GesperrtVorher.join(namen);
    if (!Gesperrt.isEmpty())
        z << QStringLiteral("Nicht geändert, inzwischen an einem anderen Arbeitsplatz gesperrt: ") + Gesperrt.join(namen);
    if (!Geloescht.isEmpty())
        z << QStringLiteral("Nicht geändert, inzwischen an einem anderen Arbeitsplatz gelöscht: ") + Geloescht.join(namen);
    if (!Geaendert.isEmpty())
        z << QStringLiteral("Nicht geändert, inzwischen an einem anderen Arbeitsplatz geändert: ") + Geaendert.join(namen);
    for (const QString &f : Fehler)
        z << QStringLiteral("Nicht geändert: ") + f;
    // arg() applies to the fixed text only, so a percent sign in the error message stays as it is.
    // A cancelled run reads "Abgebrochen: 6 weitere Schüler nicht bearbeitet".
    if (!Abbruch.isEmpty())
        z << Abbruch + QStringLiteral(": %1 weitere Schüler nicht bearbeitet").arg(NichtErreicht);
    return z;
}

QString TSchuelerLauf::Bericht() const
{
    QStringList z;
    // Each line goes through MsgText before the joining, so the line breaks put between them are
    // not treated as message text.
    for (const QString &zeile : Zeilen())
        z << MsgText(zeile);
    return z.join(QStringLiteral("<br>"));
}

// ---------------------------------------------------------------- imported rows

namespace {
// The columns that SetSchuelerDefaults sets to false and NormalizeSchuelerRecord turns into real
// booleans.
const char *const kFlags[] = {
    "M", "NV", "MIK", "MHBG", "MKiga", "MVorklasse", "MRueckstellung", "MFahrschueler"};

// An import may bring only some of the columns. setze and leeren ask this first and do nothing for
// an absent column; callers of wert have to ask it themselves.
bool hat(const QSqlRecord &row, const char *name)
{
    return row.indexOf(QLatin1String(name)) >= 0;
}

QVariant wert(const QSqlRecord &row, const char *name)
{
    return row.value(QLatin1String(name));
}

void setze(QSqlRecord &row, const char *name, const QVariant &value)
{
    if (hat(row, name))
        row.setValue(QLatin1String(name), value);
}

void leeren(QSqlRecord &row, const char *name)
{
    if (hat(row, name))
        row.setNull(QLatin1String(name));
}
} // namespace

// Overwrites whatever the row holds, so it has to run before the imported values are entered.
void SetSchuelerDefaults(QSqlRecord &row)
{
    for (int i = 0; i < row.count(); ++i) {
        if (row.field(i).metaType().id() == QMetaType::Bool)
            row.setValue(i, false);
    }
    // Named one by one as well, because a driver may report such a column with a type other than
    // Bool, which the loop above passes over.
    for (const char *flag : kFlags)
        setze(row, flag, false);
    setze(row, "Geschlecht", QStringLiteral("M"));
    setze(row, "Staat", QStringLiteral("DE"));
    if (gSchule)
        setze(row, "Schulform", gSchule->Schulform1());
}

// Changes the row in place, and the steps build on each other: the class marker and the leaving
// date are settled before the last step reads Klasse. Returns false only when a Name column is
// present but blank; the row has been changed by then all the same.
bool NormalizeSchuelerRecord(QSqlRecord &row)
{
    const QString ab = QStringLiteral("<AB>");
    if (hat(row, "SNR")) {
        bool ok = false;
        const int snr = wert(row, "SNR").toString().trimmed().toInt(&ok);
        // Text that is no number, 0 and negative numbers become null; a valid number stays as it
        // was entered.
        if (!ok || snr < 1)
            leeren(row, "SNR");
    }
    // "ab" in any case becomes the marker "<AB>", which the step on Klasse further down looks for.
    if (hat(row, "Klasse") && wert(row, "Klasse").toString().toUpper() == QLatin1String("AB"))
        setze(row, "Klasse", ab);
    for (const char *flag : kFlags) {
        // By Qt's rule, text is false only when it is empty, "0" or "false"; null is false too.
        if (hat(row, flag))
            setze(row, flag, wert(row, flag).toBool());
    }
    if (hat(row, "Stufe") && wert(row, "Stufe").toInt() < 1)
        leeren(row, "Stufe");
    if (hat(row, "Abschluss") && wert(row, "Abschluss").toString() == QLatin1String("---"))
        leeren(row, "Abschluss");
    if (hat(row, "Geburtsdatum") && !dateOf(wert(row, "Geburtsdatum")).isValid())
        leeren(row, "Geburtsdatum");
    // Year and date complete each other, the year first: a missing year with the date 15 August
    // 2019 becomes 2019. The year is then read again, and cleared if it is still below 1.
    if (hat(row, "Einschuljahr")) {
        const QDate einschulung = hat(row, "Einschuldatum") ? dateOf(wert(row, "Einschuldatum")) : QDate();
        if (wert(row, "Einschuljahr").toInt() < 1 && einschulung.isValid())
            setze(row, "Einschuljahr", einschulung.year());
        if (wert(row, "Einschuljahr").toInt() < 1)
            leeren(row, "Einschuljahr");
    }
    // The other direction: no valid date but the year 2019 gives 1 August 2019. An unusable year
    // was cleared above and reads as 0 here, so the date is cleared as well.
    if (hat(row, "Einschuldatum") && !dateOf(wert(row, "Einschuldatum")).isValid()) {
        const int jahr = hat(row, "Einschuljahr") ? wert(row, "Einschuljahr").toInt() : 0;
        if (jahr > 1)
            setze(row, "Einschuldatum", QDate(jahr, 8, 1));
        else
            leeren(row, "Einschuldatum");
    }
    if (hat(row, "Zugangdatum") && !dateOf(wert(row, "Zugangdatum")).isValid())
        leeren(row, "Zugangdatum");
    // A leaving date up to and including today moves the pupil to "<AB>"; a later one leaves his
    // class alone.
    if (hat(row, "Abgangdatum")) {
        const QDate abgang = dateOf(wert(row, "Abgangdatum"));
        if (!abgang.isValid())
            leeren(row, "Abgangdatum");
        else if (abgang <= os::Clock::today())
            setze(row, "Klasse", ab);
    }
    // Reached both by an imported class and by a past leaving date, so it has to follow those
    // steps. Without a Klasse column neither MAB nor Stufe is touched.
    if (hat(row, "Klasse") && wert(row, "Klasse").toString() == ab) {
        setze(row, "MAB", true);
        leeren(row, "Stufe");
    }
    return !(hat(row, "Name") && wert(row, "Name").toString().trimmed().isEmpty());
}

void AbgangsjahreListe(QStringList &strings)
{
    // Emptied before the connection is asked for, so the list is empty if that throws.
    strings.clear();
    db::Connection &c = verbindung();
    // Grouping gives each year once, the latest first. The dialect supplies the expression for the
    // year, as databases differ in it.
    db::Rows q = c.query(
        QStringLiteral("SELECT ") + c.dialect().yearOf(QStringLiteral("Abgangdatum")) +
        QStringLiteral(" AS Auswahldaten FROM Schueler GROUP BY Auswahldaten ORDER BY Auswahldaten DESC"));
    while (q.next()) {
        const QString jahr = q.value(0).toString();
        // Pupils without a leaving date form a group with a null year, which is left out.
        if (!q.value(0).isNull() && !jahr.isEmpty())
            strings << jahr;
    }
}

// ---------------------------------------------------------------- windows of the exchange unit

void SetSchuelerFenster(const SchuelerFenster &fenster)
{
    // Stored as a copy: later changes to the caller's object have no effect until it is set again.
    s_fenster = fenster;
}

const SchuelerFenster &GetSchuelerFenster()
{
    return s_fenster;
}

// False means that no window is registered. True says only that it was called, not that anything
// was imported; the three functions below work alike.
bool ShowSchuelerImport(const QString &importFile)
{
    if (!s_fenster.import)
        return false;
    s_fenster.import(importFile);
    return true;
}

bool ShowSchuelerImportTabelle()
{
    if (!s_fenster.importTabelle)
        return false;
    s_fenster.importTabelle(SchuelerTabelle);
    return true;
}

bool ShowFotoImport()
{
    if (!s_fenster.fotoImport)
        return false;
    s_fenster.fotoImport(SchuelerTabelle);
    return true;
}

bool ShowSchuelerExport()
{
    if (!s_fenster.exportieren)
        return false;
    s_fenster.exportieren();
    return true;
}
