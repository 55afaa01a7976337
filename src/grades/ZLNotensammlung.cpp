#include "grades/ZLNotensammlung.h"

#include "core/DataRecords.h"
#include "platform/db/CaseFold.h"
#include "platform/db/Connection.h"
#include "records/ZLNotenskala.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString kSpalten = QStringLiteral(
    "ID, SchuelerID, SJ, HJ, FachKZ, FachName, Kurs, Note, Note_I, Anmerkung, Text, Art, Lehrer, Block, Wertung, Datum");

QString text(const QVariant &v)
{
    // Stored as UTF-8 bytes; older rows written as text come back as strings.
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

template <typename Row>
TNotensammlungZeile zeile(const Row &q)
{
    TNotensammlungZeile z;
    z.ID = q.value(0).toInt();
    z.SchuelerID = q.value(1).toInt();
    z.SJ = q.value(2).toInt();
    z.HJ = q.value(3).toInt();
    z.FachKZ = q.value(4).toString();
    z.FachName = q.value(5).toString();
    z.Kurs = q.value(6).toString();
    z.Note = q.value(7).toString();
    z.Note_I = q.value(8).toInt();
    z.Anmerkung = q.value(9).toString();
    z.Text = text(q.value(10));
    z.Art = q.value(11).toInt();
    z.Lehrer = q.value(12).toString();
    z.Block = q.value(13).toInt();
    z.Wertung = q.value(14).toInt();
    z.Datum = q.value(15).toDateTime();
    return z;
}

QVariant textWert(const QString &t)
{
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(t.toUtf8());
}

// An entry is written only for a pupil still there: another machine may have
// deleted him, and an entry without its pupil is never shown. On the server his
// row is kept from deletion only, so other machines still change and lock him
// while a long import runs.
void schuelerDa(db::Connection &c, int sid)
{
    if (SchuelerHalten(c, sid, TSchuelerHalt::Bleibt) == TSchuelerStand::Fehlt)
        throw db::Error(db::ErrorCode::General, SchuelerStandText(TSchuelerStand::Fehlt) +
                                                    QStringLiteral(" Der Eintrag wurde nicht gespeichert."));
}

// A stored stamp as the date and time on the clock it was written with, to the
// second: stamps are stored as that wall-clock time ("yyyy-MM-ddTHH:mm:ss"), and
// compared as such they need no time-zone lookup, which the C library makes anew
// for every local time and which would cost a read of thousands of entries more
// than its statements. Invalid for none.
std::pair<QDate, QTime> wanduhr(const QDateTime &d)
{
    const QTime t = d.time();
    return {d.date(), QTime(t.hour(), t.minute(), t.second())};
}

std::pair<QDate, QTime> wanduhr(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s.size() == 10)
            return {QDate::fromString(s, Qt::ISODate), QTime(0, 0)};
        if (s.size() >= 19 && (s.at(10) == QLatin1Char('T') || s.at(10) == QLatin1Char(' ')))
            return {QDate::fromString(s.left(10), Qt::ISODate), QTime::fromString(s.mid(11, 8), Qt::ISODate)};
    }
    const QDateTime d = v.toDateTime();
    return d.isValid() ? wanduhr(d) : std::pair<QDate, QTime>{};
}

// The assignments and parameters of the set values.
void spalten(const TNotensammlungWerte &w, QStringList &namen, db::Params &p)
{
    auto setze = [&](const char *name, const QVariant &v) {
        namen << QLatin1String(name);
        p.insert(QLatin1String(name), v);
    };
    if (w.FachName)
        setze("FachName", *w.FachName);
    if (w.Kurs)
        setze("Kurs", *w.Kurs);
    if (w.Note) {
        setze("Note", *w.Note);
        setze("Note_I", NoteZahl(*w.Note));
    }
    if (w.Anmerkung)
        setze("Anmerkung", *w.Anmerkung);
    if (w.Text)
        setze("Text", textWert(*w.Text));
    if (w.Lehrer)
        setze("Lehrer", *w.Lehrer);
    if (w.Art)
        setze("Art", *w.Art);
    if (w.Block)
        setze("Block", *w.Block);
    if (w.Wertung)
        setze("Wertung", *w.Wertung);
    if (w.Datum)
        setze("Datum", *w.Datum);
}
// Whether writing the set values would leave the stored row (columns as in kSpalten)
// as it is. Any doubt counts as a change: NULL against a value (also 0 or an empty
// text), a text stored as text rather than bytes, a time that differs in the
// seconds it is stored with.
bool wieGespeichert(const QSqlRecord &alt, const TNotensammlungWerte &w)
{
    const auto gleicherText = [&](int spalte, const std::optional<QString> &neu) {
        return !neu || (!alt.isNull(spalte) && alt.value(spalte).toString() == *neu);
    };
    const auto gleicheZahl = [&](int spalte, const std::optional<int> &neu) {
        return !neu || (!alt.isNull(spalte) && alt.value(spalte).toInt() == *neu);
    };
    if (!gleicherText(5, w.FachName) || !gleicherText(6, w.Kurs) || !gleicherText(9, w.Anmerkung) ||
        !gleicherText(12, w.Lehrer) || !gleicheZahl(11, w.Art) || !gleicheZahl(13, w.Block) ||
        !gleicheZahl(14, w.Wertung))
        return false;
    if (w.Note && (!gleicherText(7, w.Note) || !gleicheZahl(8, NoteZahl(*w.Note))))
        return false;
    if (w.Text) {
        const QVariant t = alt.value(10);
        if (w.Text->isEmpty() ? !alt.isNull(10)
                              : (alt.isNull(10) || t.typeId() != QMetaType::QByteArray || text(t) != *w.Text))
            return false;
    }
    if (w.Datum) {
        const auto [tag, zeit] = wanduhr(alt.value(15));
        if (!tag.isValid() || !zeit.isValid() || !w.Datum->isValid() || wanduhr(*w.Datum) != std::pair{tag, zeit})
            return false;
    }
    return true;
}

// The texts of w that another machine changed since gelesen was read, judged by
// the row as it is now: a text holding what was read, or what w writes, is no
// change. With unveraendertWeglassen, texts w would set to what was read are
// dropped from w (not changed here, so what is stored stays).
QStringList anderswoGeaendert(const TNotensammlungZeile &gelesen, const TNotensammlungZeile &jetzt,
                              TNotensammlungWerte &w, bool unveraendertWeglassen)
{
    QStringList spalten;
    const auto pruefen = [&](const char *name, std::optional<QString> &neu, const QString &alt, const QString &dort) {
        if (!neu)
            return;
        if (unveraendertWeglassen && *neu == alt) {
            neu.reset();
            return;
        }
        if (dort != alt && dort != *neu)
            spalten << QLatin1String(name);
    };
    pruefen("FachName", w.FachName, gelesen.FachName, jetzt.FachName);
    pruefen("Kurs", w.Kurs, gelesen.Kurs, jetzt.Kurs);
    pruefen("Note", w.Note, gelesen.Note, jetzt.Note);
    pruefen("Anmerkung", w.Anmerkung, gelesen.Anmerkung, jetzt.Anmerkung);
    pruefen("Text", w.Text, gelesen.Text, jetzt.Text);
    return spalten;
}

// What merge() writes over the stored entry alt (none: a new entry).
TNotensammlungWerte mergeWerte(const std::optional<QSqlRecord> &alt, const TNotenEingang &e, bool anhaengen)
{
    TNotensammlungWerte w;
    const auto gesetzt = [](std::optional<QString> &ziel, const QString &wert) {
        if (!wert.isEmpty())
            ziel = wert;
    };
    gesetzt(w.FachName, e.FachName);
    gesetzt(w.Note, e.Note);
    gesetzt(w.Kurs, e.Kurs);
    gesetzt(w.Anmerkung, e.Anmerkung);
    gesetzt(w.Lehrer, e.Lehrer);
    w.Art = e.Art;
    w.Block = e.Block;
    w.Wertung = e.Wertung;
    w.Datum = e.Datum;
    if (!e.Text.trimmed().isEmpty()) {
        w.Text = e.Text;
        if (anhaengen && alt)
            w.Text = TextAnfuegen(zeile(*alt).Text, e.Text);
    }
    // Files write no number as 0: an entry without a number holds an arriving 0.
    for (auto [spalte, wert] : {std::pair{11, &w.Art}, std::pair{13, &w.Block}, std::pair{14, &w.Wertung}})
        if (alt && *wert == 0 && alt->isNull(spalte))
            wert->reset();
    // The sources send the day alone: an entry stamped at some time of that day
    // has it, and keeps its stamp.
    if (alt && w.Datum && !alt->isNull(15)) {
        const QDate tag = wanduhr(alt->value(15)).first;
        if (tag.isValid() && tag == w.Datum->date())
            w.Datum.reset();
    }
    return w;
}

// A code as the key compares it: without the blanks around it, in upper case as the engines fold it.
QString kzSchluessel(const QString &kz)
{
    return db::upperCase(kz.trimmed());
}

bool nurAscii(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// The row of an ID, held for the caller's transaction on the server.
std::optional<QSqlRecord> gehalten(db::Connection &c, int id)
{
    const bool server = c.engine() == db::Engine::PostgreSQL;
    return c.firstRow(QStringLiteral("SELECT ") + kSpalten + QStringLiteral(" FROM Notensammlung WHERE ID = :ID") +
                          (server ? QStringLiteral(" FOR UPDATE") : QString()),
                      {{QStringLiteral("ID"), id}});
}

// The subject row of a code, held for the caller's transaction (on the server shared,
// so writers of grades do not wait for each other). A rename of the subject takes the
// same row first: one under way on another machine is waited for, and its new code is
// returned, so the grade follows it; a rename begun later waits for this write and
// takes its grade along. With the subject's row given (fachID, as a window chose it),
// that row is held, so a rename made since the window read the code is followed too.
// A code no subject has comes back as given.
QString fachGehalten(db::Connection &c, const QString &fachKZ, int fachID)
{
    const QVariant id =
        fachID >= 0 ? QVariant(fachID)
                    : c.scalar(QStringLiteral("SELECT MIN(ID) FROM Faecher WHERE UPPER(TRIM(Name)) = UPPER(TRIM(:KZ))"),
                               {{QStringLiteral("KZ"), fachKZ}});
    if (id.isNull())
        return fachKZ;
    const bool server = c.engine() == db::Engine::PostgreSQL;
    const std::optional<QSqlRecord> r =
        c.firstRow(QStringLiteral("SELECT Name FROM Faecher WHERE ID = :ID") + (server ? QStringLiteral(" FOR SHARE") : QString()),
                   {{QStringLiteral("ID"), id}});
    if (!r)
        return fachKZ;
    const QString jetzt = r->value(0).toString();
    return jetzt.trimmed().isEmpty() || kzSchluessel(jetzt) == kzSchluessel(fachKZ) ? fachKZ : jetzt.trimmed();
}
} // namespace

TEintragNichtGeschrieben::TEintragNichtGeschrieben(const QString &text) : db::Error(db::ErrorCode::General, text) {}

TEintragAngelegt::TEintragAngelegt(const std::optional<TNotensammlungZeile> &dort)
    : TEintragNichtGeschrieben(QStringLiteral("Der Eintrag wurde inzwischen an einem anderen Arbeitsplatz angelegt") +
                               (dort && !dort->Note.isEmpty() ? QStringLiteral(" (Note ") + dort->Note + QLatin1Char(')')
                                                              : QString()) +
                               QStringLiteral(" und nicht \u00FCberschrieben.")),
      Dort(dort)
{
}

std::function<void(int id)> &TNotensammlungRepository::NachDemLesen()
{
    static std::function<void(int)> f;
    return f;
}

int NoteZahl(const QString &note)
{
    bool ok = false;
    const int n = note.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool TextSchonAngefuegt(const QString &alt, const QString &neu)
{
    const QString a = alt.trimmed();
    const QString n = neu.trimmed();
    if (n.isEmpty() || a == n)
        return true;
    // A whole piece that already ends the text, after a blank, was appended by
    // an earlier read of the same file: a sentence, a phrase or a single word
    // ("gut" is not appended to "sehr gut" a second time). Part of a word
    // ("ut" after "Hut") is new.
    return a.endsWith(QLatin1Char(' ') + n);
}

QString TextAnfuegen(const QString &alt, const QString &neu)
{
    if (TextSchonAngefuegt(alt, neu))
        return alt;
    return alt.trimmed().isEmpty() ? neu : alt + QLatin1Char(' ') + neu;
}

TNotensammlungRepository::Ergebnis TNotensammlungRepository::merge(int sid, int sj, int hj, const QString &fachKZ,
                                                                   const TNotenEingang &e, bool anhaengen, int *id)
{
    const std::optional<QSqlRecord> alt = gespeichert(sid, sj, hj, fachKZ);
    return schreiben(alt, sid, sj, hj, fachKZ, mergeWerte(alt, e, anhaengen), id);
}

void TNotensammlungRepository::vorlesen(int sid, int sj, int hj)
{
    TVorrat v;
    v.sid = sid;
    v.sj = sj;
    v.hj = hj;
    for (db::Rows q = FDB.query(QStringLiteral("SELECT ") + kSpalten +
                                    QStringLiteral(" FROM Notensammlung WHERE SchuelerID = :SID AND SJ = :SJ AND HJ = :HJ"
                                                   " ORDER BY ID"),
                                {{QStringLiteral("SID"), sid}, {QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}});
         q.next();) {
        v.zeilen << q.record();
        v.unsicher = v.unsicher || !nurAscii(q.value(4).toString());
    }
    FVorrat = std::move(v);
}

std::optional<std::optional<QSqlRecord>> TNotensammlungRepository::ausVorrat(int sid, int sj, int hj,
                                                                              const QString &fachKZ) const
{
    if (!FVorrat || FVorrat->sid != sid || FVorrat->sj != sj || FVorrat->hj != hj || FVorrat->unsicher ||
        !nurAscii(fachKZ))
        return std::nullopt;
    const QString kz = kzSchluessel(fachKZ);
    if (FVorrat->geschrieben.contains(kz))
        return std::nullopt;
    for (const QSqlRecord &r : FVorrat->zeilen)
        if (kzSchluessel(r.value(4).toString()) == kz)
            return std::optional<QSqlRecord>(r);
    return std::optional<QSqlRecord>();
}

void TNotensammlungRepository::geschrieben(int sid, int sj, int hj, const QString &fachKZ)
{
    if (!FVorrat || FVorrat->sid != sid || FVorrat->sj != sj || FVorrat->hj != hj)
        return;
    if (nurAscii(fachKZ))
        FVorrat->geschrieben << kzSchluessel(fachKZ);
    else
        FVorrat->unsicher = true;
}

bool TNotensammlungRepository::unveraendert(int sid, int sj, int hj, const QString &fachKZ, const TNotenEingang &e,
                                            bool anhaengen)
{
    const std::optional<std::optional<QSqlRecord>> alt = ausVorrat(sid, sj, hj, fachKZ);
    return alt && *alt && wieGespeichert(**alt, mergeWerte(*alt, e, anhaengen));
}

std::optional<TNotensammlungZeile> TNotensammlungRepository::find(int sid, int sj, int hj, const QString &fachKZ)
{
    const std::optional<QSqlRecord> r = gespeichert(sid, sj, hj, fachKZ);
    if (!r)
        return std::nullopt;
    return zeile(*r);
}

std::optional<QSqlRecord> TNotensammlungRepository::gespeichert(int sid, int sj, int hj, const QString &fachKZ)
{
    if (const std::optional<std::optional<QSqlRecord>> gelesen = ausVorrat(sid, sj, hj, fachKZ))
        return *gelesen;
    return FDB.firstRow(QStringLiteral("SELECT ") + kSpalten +
                         QStringLiteral(" FROM Notensammlung WHERE SchuelerID = :SID AND SJ = :SJ AND HJ = :HJ"
                                        " AND UPPER(TRIM(FachKZ)) = UPPER(:KZ) ORDER BY ID"),
                     {{QStringLiteral("SID"), sid},
                      {QStringLiteral("SJ"), sj},
                      {QStringLiteral("HJ"), hj},
                      {QStringLiteral("KZ"), fachKZ.trimmed()}});
}

std::optional<TNotensammlungZeile> TNotensammlungRepository::loadById(int id)
{
    db::Rows q = FDB.query(QStringLiteral("SELECT ") + kSpalten + QStringLiteral(" FROM Notensammlung WHERE ID = :ID"),
                            {{QStringLiteral("ID"), id}});
    if (!q.next())
        return std::nullopt;
    return zeile(q);
}

QList<TNotensammlungZeile> TNotensammlungRepository::rowsOf(int sid, int sj, int hj, const QString &fachKZ)
{
    db::Params p{{QStringLiteral("SID"), sid}, {QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}};
    QString sql = QStringLiteral("SELECT ") + kSpalten +
                  QStringLiteral(" FROM Notensammlung WHERE SchuelerID = :SID AND SJ = :SJ AND HJ = :HJ");
    if (!fachKZ.isEmpty()) {
        sql += QStringLiteral(" AND UPPER(TRIM(FachKZ)) = UPPER(:KZ)");
        p.insert(QStringLiteral("KZ"), fachKZ.trimmed());
    }
    db::Rows q = FDB.query(sql + QStringLiteral(" ORDER BY ID"), p);
    QList<TNotensammlungZeile> out;
    while (q.next())
        out << zeile(q);
    // Rows stored before grades were checked: their unknown grade goes to no card.
    for (TNotensammlungZeile &z : out) {
        TNotensammlungWerte w;
        w.Note = z.Note;
        try {
            notePruefen(sid, sj, hj, z.FachKZ, w);
        } catch (const TNoteUnbekannt &e) {
            FAbgelehnt << e.message();
            z.Note.clear();
            z.Note_I = 0;
        }
    }
    return out;
}

void TNotensammlungRepository::notePruefen(int sid, int sj, int hj, const QString &fachKZ,
                                            const TNotensammlungWerte &werte, const std::optional<QString> &bisher)
{
    if (!werte.Note || (bisher && bisher->trimmed() == werte.Note->trimmed()))
        return;
    if (!FSkala)
        FSkala = std::make_shared<TNotenskala>(TNotenskala::derSchule(FDB));
    const bool aufNoten = FSkala->kennt(fachKZ, *werte.Note, TSkala::Noten);
    const bool aufPunkten = FSkala->kennt(fachKZ, *werte.Note, TSkala::Punkte);
    if (aufNoten && aufPunkten)
        return;
    // Only a value one scale holds and the other not asks which scale the pupil's card has.
    const TSkala skala = aufNoten || aufPunkten ? SkalaDerNotensammlung(FDB, sid, sj, hj) : TSkala::Noten;
    if (FSkala->kennt(fachKZ, *werte.Note, skala))
        return;
    throw TNoteUnbekannt(NoteUnbekanntText(*FSkala, *werte.Note, fachKZ, NotenSchueler(FDB, sid), sj, hj, skala));
}

bool TNotensammlungRepository::update(int id, const TNotensammlungWerte &werte)
{
    if (werte.Note) {
        // The row's own key names the subject and pupil the grade is checked for.
        const std::optional<QSqlRecord> r = FDB.firstRow(
            QStringLiteral("SELECT SchuelerID, SJ, HJ, FachKZ, Note FROM Notensammlung WHERE ID = :ID"),
            {{QStringLiteral("ID"), id}});
        if (!r)
            return false;
        notePruefen(r->value(0).toInt(), r->value(1).toInt(), r->value(2).toInt(), r->value(3).toString(), werte,
                    r->value(4).toString());
    }
    return aktualisieren(id, werte);
}

bool TNotensammlungRepository::aktualisieren(int id, const TNotensammlungWerte &werte, const QString &bedingung,
                                             db::Params p)
{
    QStringList namen;
    spalten(werte, namen, p);
    if (namen.isEmpty())
        return FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung WHERE ID = :ID"),
                          {{QStringLiteral("ID"), id}})
                   .toInt() > 0;
    QStringList set;
    for (const QString &n : std::as_const(namen))
        set << n + QStringLiteral(" = :") + n;
    p.insert(QStringLiteral("ID"), id);
    // On the school file "OR FAIL": the row's constraints are checked before it is
    // written, so one row fails as whole as by default, and the engine keeps no copy of
    // the pages the statement changes, which inside an import's savepoint it would
    // hold in memory for every row until the savepoint ends.
    const bool datei = FDB.engine() == db::Engine::SQLite;
    const QString gesetzt = set.join(QStringLiteral(", "));
    if (bedingung.isEmpty()) {
        if (datei)
            return FDB.exec(QStringLiteral("UPDATE OR FAIL Notensammlung SET ") + gesetzt + QStringLiteral(" WHERE ID = :ID"),
                            p) > 0;
        return FDB.exec(QStringLiteral("UPDATE Notensammlung SET ") + gesetzt + QStringLiteral(" WHERE ID = :ID"), p) > 0;
    }
    if (datei)
        return FDB.exec(QStringLiteral("UPDATE OR FAIL Notensammlung SET ") + gesetzt + QStringLiteral(" WHERE ID = :ID AND ") +
                            bedingung,
                        p) > 0;
    return FDB.exec(QStringLiteral("UPDATE Notensammlung SET ") + gesetzt + QStringLiteral(" WHERE ID = :ID AND ") + bedingung,
                    p) > 0;
}

bool TNotensammlungRepository::aendern(const TNotensammlungZeile &gelesen, const TNotensammlungWerte &werte)
{
    FVorrat.reset();
    db::Transaction tx(FDB);
    const std::optional<QSqlRecord> r = gehalten(FDB, gelesen.ID);
    if (!r) {
        tx.commit(); // nothing written; a caller's change goes on
        return false;
    }
    const TNotensammlungZeile jetzt = zeile(*r);
    schuelerDa(FDB, jetzt.SchuelerID);
    TNotensammlungWerte w = werte;
    const TEintragGeaendert anders{anderswoGeaendert(gelesen, jetzt, w, true), jetzt};
    if (!anders.Spalten.isEmpty())
        throw anders;
    if (w.FachName || w.Kurs || w.Note || w.Anmerkung || w.Text) // else nothing changed here
        update(gelesen.ID, w);
    tx.commit();
    return true;
}

bool TNotensammlungRepository::mergeWieGelesen(int sid, int sj, int hj, const QString &fachKZ, const TNotenEingang &e,
                                               bool anhaengen)
{
    const std::optional<std::optional<QSqlRecord>> gelesen = ausVorrat(sid, sj, hj, fachKZ);
    if (!gelesen || !*gelesen)
        return false;
    const QSqlRecord &alt = **gelesen;
    const TNotensammlungWerte w = mergeWerte(alt, e, anhaengen);
    notePruefen(sid, sj, hj, fachKZ, w, alt.value(QStringLiteral("Note")).toString());
    if (NachDemLesen())
        NachDemLesen()(alt.value(0).toInt());
    // Each text it sets as read, or as this writes it (another machine wrote the same):
    // the same texts anderswoGeaendert() compares.
    QStringList bedingung;
    db::Params p{{QStringLiteral("G_SID"), sid}, {QStringLiteral("G_Gesperrt"), true}};
    const auto gleich = [&](const char *name, int spalte, const std::optional<QString> &neu, const QVariant &wert) {
        if (!neu)
            return;
        const QString n = QLatin1String(name);
        bedingung << QStringLiteral("(") + FDB.dialect().sameValue(n, QStringLiteral(":G_") + n) + QStringLiteral(" OR ") +
                         FDB.dialect().sameValue(n, QStringLiteral(":N_") + n) + QLatin1Char(')');
        p.insert(QStringLiteral("G_") + n, alt.value(spalte));
        p.insert(QStringLiteral("N_") + n, wert);
    };
    gleich("FachName", 5, w.FachName, w.FachName.value_or(QString()));
    gleich("Kurs", 6, w.Kurs, w.Kurs.value_or(QString()));
    gleich("Note", 7, w.Note, w.Note.value_or(QString()));
    gleich("Anmerkung", 9, w.Anmerkung, w.Anmerkung.value_or(QString()));
    gleich("Text", 10, w.Text, textWert(w.Text.value_or(QString())));
    bedingung << QStringLiteral("NOT EXISTS (SELECT 1 FROM Schueler WHERE ID = :G_SID AND MLock = :G_Gesperrt)");
    if (!aktualisieren(alt.value(0).toInt(), w, bedingung.join(QStringLiteral(" AND ")), p))
        return false; // merge() judges the entry against the one read here
    geschrieben(sid, sj, hj, fachKZ);
    return true;
}

TNotensammlungRepository::Ergebnis TNotensammlungRepository::write(int sid, int sj, int hj, const QString &fachKZ,
                                                                   const TNotensammlungWerte &werte, int *id)
{
    return schreiben(gespeichert(sid, sj, hj, fachKZ), sid, sj, hj, fachKZ, werte, id);
}

TNotensammlungRepository::Ergebnis TNotensammlungRepository::schreiben(const std::optional<QSqlRecord> &alt, int sid,
                                                                       int sj, int hj, const QString &fachKZ,
                                                                       const TNotensammlungWerte &werte, int *id)
{
    notePruefen(sid, sj, hj, fachKZ, werte, alt ? std::optional<QString>(alt->value(QStringLiteral("Note")).toString())
                                                : std::nullopt);
    if (alt && NachDemLesen())
        NachDemLesen()(alt->value(0).toInt());
    // Whatever becomes of this write, the entry is read anew the next time.
    geschrieben(sid, sj, hj, fachKZ);
    // Inside a caller's change (an import) that change holds the entry; an entry
    // refused here must not end it: a nested transaction given up would take all
    // of it back. Nothing is written before the last refusal.
    std::optional<db::Transaction> tx;
    if (FDB.transactionDepth() == 0)
        tx.emplace(FDB);
    if (FSperreBeachten) {
        const TSchuelerStand stand = SchuelerHalten(FDB, sid);
        if (stand != TSchuelerStand::Frei)
            throw TEintragNichtGeschrieben(SchuelerStandText(stand) + QStringLiteral(" Der Eintrag wurde nicht gespeichert."));
    }
    // The entry as it is now, held while it is compared with the entry as read and written.
    if (const std::optional<QSqlRecord> jetzt = alt ? gehalten(FDB, alt->value(0).toInt()) : std::nullopt) {
        TNotensammlungWerte w = werte;
        const QStringList anders = anderswoGeaendert(zeile(*alt), zeile(*jetzt), w, false);
        if (!anders.isEmpty())
            throw TEintragNichtGeschrieben(
                QStringLiteral("Der Eintrag wurde inzwischen an einem anderen Arbeitsplatz ge\u00E4ndert (") +
                anders.join(QStringLiteral(", ")) + QStringLiteral(") und nicht \u00FCberschrieben."));
        const int altId = alt->value(0).toInt();
        // A file read again brings mostly what is there: such a row is not written.
        if (!wieGespeichert(*jetzt, werte))
            aktualisieren(altId, werte);
        if (tx)
            tx->commit();
        if (id)
            *id = altId;
        return Ergebnis::Aktualisiert;
    }
    // No entry, or one deleted meanwhile: the values make a new one.
    schuelerDa(FDB, sid);
    if (const QString fach = fachGehalten(FDB, fachKZ, FFachID); fach != fachKZ) {
        // The subject was renamed meanwhile: the grade goes where its entries went.
        FVorrat.reset();
        const Ergebnis e = schreiben(gespeichert(sid, sj, hj, fach), sid, sj, hj, fach, werte, id);
        if (tx)
            tx->commit();
        return e;
    }
    QStringList namen{QStringLiteral("SchuelerID"), QStringLiteral("SJ"), QStringLiteral("HJ"),
                      QStringLiteral("FachKZ")};
    db::Params p{{QStringLiteral("SchuelerID"), sid},
                 {QStringLiteral("SJ"), sj},
                 {QStringLiteral("HJ"), hj},
                 {QStringLiteral("FachKZ"), fachKZ.trimmed()}};
    TNotensammlungWerte w = werte;
    // A new row holds the text it was given, also an empty one.
    spalten(w, namen, p);
    if (w.Text && w.Text->isEmpty())
        p.insert(QStringLiteral("Text"), QByteArray(""));
    QStringList werteNamen;
    for (const QString &n : std::as_const(namen))
        werteNamen << QLatin1Char(':') + n;
    // The key (pupil, school year, half-year, code in any letter case) is the table's
    // own: an entry another machine made meanwhile refuses this one, also while its
    // change is still under way (the engine waits for it). Only this step is taken
    // back; a caller's change goes on.
    qint64 neu = -1;
    {
        db::Savepoint sp(FDB);
        try {
            neu = FDB.insert(QStringLiteral("INSERT INTO Notensammlung (") + namen.join(QStringLiteral(", ")) +
                                 QStringLiteral(") VALUES (") + werteNamen.join(QStringLiteral(", ")) +
                                 QLatin1Char(')'),
                             p);
            sp.release();
        } catch (const db::Error &e) {
            if (e.code() != db::ErrorCode::DuplicateKey)
                throw;
        }
    }
    if (neu < 0) {
        FVorrat.reset();
        const std::optional<QSqlRecord> dort = gespeichert(sid, sj, hj, fachKZ);
        // The same values written there lose nothing.
        if (!dort || !wieGespeichert(*dort, werte))
            throw TEintragAngelegt(dort ? std::optional<TNotensammlungZeile>(zeile(*dort)) : std::nullopt);
        if (tx)
            tx->commit();
        if (id)
            *id = dort->value(0).toInt();
        return Ergebnis::Aktualisiert;
    }
    if (tx)
        tx->commit();
    if (id)
        *id = int(neu);
    return Ergebnis::Eingefuegt;
}

TNotensammlungRepository::Ergebnis TNotensammlungRepository::anlegen(int sid, int sj, int hj, const QString &code,
                                                                     const TNotensammlungWerte &werte, int *id)
{
    FVorrat.reset();
    // The subject held from its code's lookup to the write: renamed meanwhile, the entry
    // is sought and made under its new code; a rename begun now waits and takes it along.
    db::Transaction tx(FDB);
    const QString fachKZ = fachGehalten(FDB, code, FFachID);
    const auto fertig = [&](Ergebnis e) {
        tx.commit();
        return e;
    };
    for (bool nochmal = true;; nochmal = false) {
        if (const std::optional<QSqlRecord> dort = gespeichert(sid, sj, hj, fachKZ)) {
            // Made on another machine since the window found none: judged as a change
            // of an empty entry, so its texts are not written over unseen.
            TNotensammlungZeile leer = zeile(*dort);
            leer.FachName.clear();
            leer.Kurs.clear();
            leer.Note.clear();
            leer.Anmerkung.clear();
            leer.Text.clear();
            if (aendern(leer, werte)) {
                if (id)
                    *id = leer.ID;
                return fertig(Ergebnis::Aktualisiert);
            }
        }
        try {
            return fertig(schreiben(std::nullopt, sid, sj, hj, fachKZ, werte, id));
        } catch (const TEintragAngelegt &) {
            // Made while this one was written: judged as above, once.
            if (!nochmal)
                throw;
        }
    }
}

namespace {
// Each rename leaves the code it took away (Name) and the one it gave (VS), so that a
// later rename knows the subject's earlier codes.
const QString kUmbenennung = QStringLiteral("FACHUMBENENNUNG");

// The codes the subject of code alt had before, as the renames left them, newest first;
// a code some subject has now, and neu, are none of them.
QStringList fruehereCodes(db::Connection &c, const QString &alt, const QString &neu)
{
    QHash<QString, QStringList> vorher; // code given -> codes it replaced
    for (db::Rows q = c.query(QStringLiteral("SELECT Name, VS FROM Einstellungen WHERE Kategorie = :K ORDER BY ID DESC"),
                              {{QStringLiteral("K"), kUmbenennung}});
         q.next();)
        vorher[kzSchluessel(q.value(1).toString())] << q.value(0).toString().trimmed();
    QStringList frueher;
    QSet<QString> gesehen{kzSchluessel(alt), kzSchluessel(neu)};
    for (QStringList offen{kzSchluessel(alt)}; !offen.isEmpty();)
        for (const QString &kz : vorher.value(offen.takeFirst()))
            if (!gesehen.contains(kzSchluessel(kz))) {
                gesehen << kzSchluessel(kz);
                offen << kzSchluessel(kz);
                if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Faecher WHERE UPPER(TRIM(Name)) = UPPER(TRIM(:KZ))"),
                             {{QStringLiteral("KZ"), kz}})
                        .toInt() == 0)
                    frueher << kz;
            }
    return frueher;
}
} // namespace

QString TNotensammlungRepository::spaetEingetragene(const QString &alt, const QString &neu)
{
    QStringList saetze;
    for (const QString &frueher : fruehereCodes(FDB, alt, neu)) {
        const db::Params p{{QStringLiteral("Frueher"), frueher}, {QStringLiteral("Neu"), neu}};
        const int dort = FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung WHERE UPPER(TRIM(FachKZ)) = "
                                                   "UPPER(TRIM(:Frueher))"),
                                    {{QStringLiteral("Frueher"), frueher}})
                             .toInt();
        if (dort == 0)
            continue;
        // Where the pupil's half-year has an entry of the subject already, that one stays the
        // subject's and the late one keeps its code: which grade holds is the school's to say.
        int genommen = 0;
        {
            db::Savepoint sp(FDB);
            try {
                genommen = FDB.exec(QStringLiteral("UPDATE Notensammlung SET FachKZ = :Neu WHERE UPPER(TRIM(FachKZ)) = "
                                                   "UPPER(TRIM(:Frueher)) AND NOT EXISTS (SELECT 1 FROM Notensammlung k"
                                                   " WHERE k.SchuelerID = Notensammlung.SchuelerID AND k.SJ = Notensammlung.SJ"
                                                   " AND k.HJ = Notensammlung.HJ AND UPPER(TRIM(k.FachKZ)) = UPPER(TRIM(:Neu)))"),
                                    p);
                sp.release();
            } catch (const db::Error &e) {
                if (e.code() != db::ErrorCode::DuplicateKey)
                    throw;
            }
        }
        const QString f = frueher.toHtmlEscaped(), n = neu.toHtmlEscaped();
        QString satz =
            dort == 1 ? QStringLiteral("Unter dem früheren Kürzel <b>%1</b> stand 1 Eintrag, den ein Arbeitsplatz nach "
                                       "der Umbenennung dieses Kürzels geschrieben hat, ohne sie zu kennen")
                            .arg(f)
                      : QStringLiteral("Unter dem früheren Kürzel <b>%1</b> standen %2 Einträge, die ein Arbeitsplatz "
                                       "nach der Umbenennung dieses Kürzels geschrieben hat, ohne sie zu kennen")
                            .arg(f, QString::number(dort));
        if (genommen == dort)
            satz += (dort == 1 ? QStringLiteral("; er steht jetzt unter <b>%1</b>")
                               : QStringLiteral("; sie stehen jetzt unter <b>%1</b>"))
                        .arg(n);
        else if (genommen > 0)
            satz += (genommen == 1 ? QStringLiteral("; %1 davon steht jetzt unter <b>%2</b>")
                                   : QStringLiteral("; %1 davon stehen jetzt unter <b>%2</b>"))
                        .arg(QString::number(genommen), n);
        if (genommen < dort) {
            QStringList wer;
            for (db::Rows q = FDB.query(QStringLiteral("SELECT s.Name, s.Vorname, n.SJ, n.HJ, n.Note FROM Notensammlung n"
                                                       " LEFT JOIN Schueler s ON s.ID = n.SchuelerID"
                                                       " WHERE UPPER(TRIM(n.FachKZ)) = UPPER(TRIM(:Frueher)) ORDER BY n.ID"),
                                        {{QStringLiteral("Frueher"), frueher}});
                 q.next();) {
                const int sj = q.value(2).toInt();
                const QString note = q.value(4).toString();
                wer << QStringLiteral("%1, %2, %3/%4 %5. Halbjahr")
                               .arg(q.value(0).toString().toHtmlEscaped(), q.value(1).toString().toHtmlEscaped(),
                                    QString::number(sj), QString::number(sj + 1), QString::number(q.value(3).toInt())) +
                           (note.isEmpty() ? QString() : QStringLiteral(" (Note %1)").arg(note.toHtmlEscaped()));
            }
            satz += QStringLiteral(". Unter <b>%1</b> geblieben, weil der Schüler im selben Halbjahr schon einen Eintrag "
                                   "unter <b>%2</b> hat: %3")
                        .arg(f, n, wer.join(QStringLiteral("; ")));
        }
        saetze << satz + QLatin1Char('.');
    }
    return saetze.join(QStringLiteral("<br>"));
}

std::optional<int> TNotensammlungRepository::renameFach(const QString &alt, const QString &neuGetippt, QString *fehler,
                                                        QString *spaeter)
{
    // Blanks typed around a code make no other code: it is stored without them.
    const QString neu = neuGetippt.trimmed();
    auto nein = [fehler](const QString &grund) -> std::optional<int> {
        if (fehler)
            *fehler = grund;
        return std::nullopt;
    };
    if (alt.isEmpty() || neu.isEmpty())
        return nein(QStringLiteral("Bitte ein Fach und den neuen Namen angeben."));
    const bool nurSchreibweise = kzSchluessel(alt) == kzSchluessel(neu);
    FVorrat.reset();
    db::Transaction t(FDB);
    // The subject's row first, as every writer of a grade holds it (fachGehalten): a grade
    // being written under the old code is waited for and renamed with the rest. What is
    // checked below is read while it is held.
    if (FDB.engine() == db::Engine::PostgreSQL)
        FDB.query(QStringLiteral("SELECT ID FROM Faecher WHERE UPPER(TRIM(Name)) = UPPER(TRIM(:Alt)) FOR UPDATE"),
                  {{QStringLiteral("Alt"), alt}});
    const auto schonEintraege = [&](int anzahl) {
        return nein(QStringLiteral("In der Notensammlung gibt es bereits %1 Einträge mit dem Kürzel <b>%2</b> "
                                   "für Schüler, die auch Einträge im Fach <b>%3</b> haben.")
                        .arg(anzahl)
                        .arg(neu.toHtmlEscaped(), alt.toHtmlEscaped()));
    };
    if (!nurSchreibweise) {
        const int andere =
            FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Faecher WHERE UPPER(TRIM(Name)) = UPPER(:Neu)"),
                       {{QStringLiteral("Neu"), neu}})
                .toInt();
        if (andere > 0)
            return nein(QStringLiteral("Das Kürzel <b>%1</b> hat bereits ein anderes Fach.").arg(neu.toHtmlEscaped()));
        // Entries already gathered under the new code would give a pupil two rows of one subject.
        const int doppelt =
            FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung a JOIN Notensammlung b"
                                      " ON a.SchuelerID = b.SchuelerID AND a.SJ = b.SJ AND a.HJ = b.HJ"
                                      " WHERE UPPER(TRIM(a.FachKZ)) = UPPER(TRIM(:Alt)) AND UPPER(TRIM(b.FachKZ)) = UPPER(:Neu)"),
                       {{QStringLiteral("Alt"), alt}, {QStringLiteral("Neu"), neu}})
                .toInt();
        if (doppelt > 0)
            return schonEintraege(doppelt);
    }
    const db::Params p{{QStringLiteral("Alt"), alt}, {QStringLiteral("Neu"), neu}};
    int zeilen = 0;
    {
        // A grade another machine writes under the new code meanwhile (a code no subject
        // has yet, so nothing held it) meets the table's key: the rename is refused.
        db::Savepoint sp(FDB);
        try {
            zeilen = FDB.exec(QStringLiteral("UPDATE Notensammlung SET FachKZ = :Neu WHERE UPPER(TRIM(FachKZ)) = UPPER(TRIM(:Alt))"), p);
            sp.release();
        } catch (const db::Error &e) {
            if (e.code() != db::ErrorCode::DuplicateKey)
                throw;
            zeilen = -1;
        }
    }
    if (zeilen < 0)
        return schonEintraege(FDB.scalar(QStringLiteral("SELECT COUNT(*) FROM Notensammlung a JOIN Notensammlung b"
                                                        " ON a.SchuelerID = b.SchuelerID AND a.SJ = b.SJ AND a.HJ = b.HJ"
                                                        " WHERE UPPER(TRIM(a.FachKZ)) = UPPER(TRIM(:Alt)) AND UPPER(TRIM(b.FachKZ)) = UPPER(:Neu)"),
                                         p)
                                  .toInt());
    const QString spaet = nurSchreibweise ? QString() : spaetEingetragene(alt, neu);
    if (FDB.exec(QStringLiteral("UPDATE Faecher SET Name = :Neu WHERE Name = :Alt"), p) > 0 && !nurSchreibweise)
        FDB.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES (:K, :Alt, :Neu)"),
                 {{QStringLiteral("K"), kUmbenennung}, {QStringLiteral("Alt"), alt.trimmed()}, {QStringLiteral("Neu"), neu}});
    t.commit();
    if (spaeter)
        *spaeter = spaet;
    return zeilen;
}
