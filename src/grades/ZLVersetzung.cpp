/*
 * Moves the pupils of a school to their next classes or to the leavers. VersetzungKlassen proposes
 * one row per class, VersetzungZaehlen works out which pupils the ticked rows would take, and
 * VersetzungAusfuehren changes them in one transaction. The plan of pupil IDs links the last two:
 * the run moves a pupil only if he was counted for that row and still qualifies once the lock is
 * held. Plan and rows are matched by index, so both calls need the same rows in the same order.
 * Leavers go before promotions, and each pass runs from the last row up.
 */
#include "grades/ZLVersetzung.h"

#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"
#include "platform/os/KillPoint.h"
#include "records/ZLNotenskala.h"

#include <QSet>
#include <algorithm>

namespace {

// COALESCE counts an empty mark as not set, so kNichtNV and kNV are exact opposites and no pupil
// falls between them.
const QString kNichtNV = QStringLiteral("COALESCE(NV, 0) = 0");
const QString kNV = QStringLiteral("COALESCE(NV, 0) <> 0");
// A locked pupil is left as he is: the lock means his record is not to be changed.
const QString kFrei = QStringLiteral("COALESCE(MLock, 0) = 0");

// The pupils of one row that are not marked "not promoted", in ID order.
QList<int> schuelerDerZeile(db::Connection &c, const TVersetzungZeile &z)
{
    QString auswahl;
    db::Params p;
    if (z.KlasseAlt == VersetzungMarkierte) {
        auswahl = QStringLiteral("COALESCE(M, 0) <> 0");
    } else if (z.KlasseAlt.isEmpty()) {
        auswahl = QStringLiteral("COALESCE(Klasse, '') = ''");
    } else {
        auswahl = QStringLiteral("Klasse = :KlasseAlt");
        p.insert(QStringLiteral("KlasseAlt"), z.KlasseAlt);
    }
    db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE (") + auswahl + QStringLiteral(") AND ") +
                              kNichtNV + QStringLiteral(" AND ") + kFrei + QStringLiteral(" ORDER BY ID"),
                          p);
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

// The selection of a row counted or named before the run: its marked pupils or its class.
QString auswahlDerZeile(const TVersetzungZeile &z, db::Params &p)
{
    // Picks the same pupils as schuelerDerZeile but without its tests for NV and lock, so callers
    // can ask for exactly those left out. The returned text and p belong together: :KlasseAlt is
    // bound only for a class row.
    if (z.KlasseAlt == VersetzungMarkierte)
        return QStringLiteral("COALESCE(M, 0) <> 0");
    p.insert(QStringLiteral("KlasseAlt"), z.KlasseAlt);
    return QStringLiteral("COALESCE(Klasse, '') = :KlasseAlt");
}

// Counts locked pupils too if they are marked NV. gesperrteDerZeile leaves those out, so within
// one row nobody is counted under both reasons.
int nichtVersetzteDerZeile(db::Connection &c, const TVersetzungZeile &z)
{
    db::Params p;
    const QString auswahl = auswahlDerZeile(z, p);
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE (") + auswahl +
                        QStringLiteral(") AND COALESCE(NV, 0) <> 0"),
                    p)
        .toInt();
}

// The locked pupils a ticked row would move, by name.
QStringList gesperrteDerZeile(db::Connection &c, const TVersetzungZeile &z)
{
    db::Params p;
    const QString auswahl = auswahlDerZeile(z, p);
    db::Rows q = c.query(QStringLiteral("SELECT Name, Vorname, Klasse FROM Schueler WHERE (") + auswahl +
                             QStringLiteral(") AND ") + kNichtNV + QStringLiteral(" AND NOT (") + kFrei +
                             QStringLiteral(") ORDER BY Name, Vorname, ID"),
                         p);
    QStringList namen;
    while (q.next())
        namen << q.value(1).toString() + QLatin1Char(' ') + q.value(0).toString() + QStringLiteral(" (") +
                     q.value(2).toString() + QLatin1Char(')');
    return namen;
}

// A ticked row without a new class moves nobody; otherwise its pupils would be written into an
// empty class. VersetzungVorschlag leaves the new class empty from level 13 on.
bool versetzen(const TVersetzungZeile &z)
{
    return z.VS && !z.KlasseNeu.isEmpty();
}

// The one key under which promotions of a school take turns.
constexpr qint64 kVersetzung = 0x4B56'5645'5253'4554; // "KVVERSET"

// On the server another machine's promotion is told at once. A file's write lock,
// which serves as the turn there, is also held a moment by every other machine's
// change, so a run waits for that a while.
int wartezeitMs(const db::Connection &c)
{
    return c.engine() == db::Engine::PostgreSQL ? 0 : 3000;
}

// The pupils of a row that its run did not move, by why; read after the row's change.
struct TGeblieben {
    // nv and gesperrt are still in the row but marked or locked, anderswo were counted and have
    // left it, neu are in it but were counted for no row. A pupil lands in at most one list.
    QList<int> nv, gesperrt, anderswo, neu;
    int geloescht = 0;
};

// Compares the counted and moved IDs with the row as it stands now. With 1, 2, 3 counted, 1 moved
// and only a locked 2 still there, 2 goes to gesperrt and 3 is looked up by ID to tell moved from
// deleted.
TGeblieben geblieben(db::Connection &c, const TVersetzungZeile &z, const QList<int> &gezaehlt, const QList<int> &bewegt,
                     const QSet<int> &alleGezaehlt)
{
    TGeblieben g;
    const QSet<int> bewegtMenge(bewegt.cbegin(), bewegt.cend());
    QSet<int> noch;
    db::Params p;
    const QString auswahl = auswahlDerZeile(z, p);
    db::Rows q = c.query(QStringLiteral("SELECT ID, CASE WHEN ") + kNV + QStringLiteral(" THEN 1 ELSE 0 END, CASE WHEN ") +
                             kFrei + QStringLiteral(" THEN 0 ELSE 1 END FROM Schueler WHERE (") + auswahl +
                             QStringLiteral(") ORDER BY ID"),
                         p);
    while (q.next()) {
        const int id = q.value(0).toInt();
        noch.insert(id);
        // A moved pupil can still match the row: the mark M is not cleared by the run, and the new
        // class may equal the old one.
        if (bewegtMenge.contains(id))
            continue;
        // The order decides the reason given: a pupil both marked NV and locked is reported as NV.
        // One counted for another row, such as the marked pupils' row, is not a newcomer and is
        // passed over.
        if (q.value(1).toInt() != 0)
            g.nv << id;
        else if (q.value(2).toInt() != 0)
            g.gesperrt << id;
        else if (!alleGezaehlt.contains(id))
            g.neu << id;
    }
    QList<int> weg;
    for (int id : gezaehlt)
        if (!bewegtMenge.contains(id) && !noch.contains(id))
            weg << id;
    if (!weg.isEmpty()) {
        // Not in the row any more: moved elsewhere, or deleted there.
        for (int id : weg)
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE ID = :ID"), {{QStringLiteral("ID"), id}}).toInt() > 0)
                g.anderswo << id;
            else
                ++g.geloescht;
    }
    return g;
}

// The lines below a row's own line: who moved, who was left and why.
void berichten(db::Connection &c, const QList<int> &bewegt, const char *einzahl, const char *mehrzahl,
               const TGeblieben &g, QStringList &liste)
{
    const QString einzug = QStringLiteral("    ");
    const auto namen = [&](const QList<int> &ids) { return SchuelerMitKlasse(c, ids).join(QStringLiteral(", ")); };
    // Written even when nobody moved, so each handled row shows its number; the lines for the
    // reasons appear only when they have pupils.
    liste << einzug + AnzahlText(int(bewegt.size()), einzahl, mehrzahl) +
                 (bewegt.isEmpty() ? QString() : QStringLiteral(": ") + namen(bewegt));
    const auto zeile = [&](const QList<int> &ids, const char *warum) {
        if (!ids.isEmpty())
            liste << einzug + QString::fromUtf8(warum) + namen(ids);
    };
    zeile(g.nv, "Nicht versetzt (NV), in der Klasse geblieben: ");
    zeile(g.gesperrt, "Gesperrt, nicht verändert: ");
    zeile(g.anderswo, "Inzwischen an einem anderen Arbeitsplatz versetzt, nicht verändert: ");
    // Just a number, because a deleted pupil has no record left to take a name from.
    if (g.geloescht > 0)
        liste << einzug + QStringLiteral("Inzwischen an einem anderen Arbeitsplatz gelöscht: ") +
                     AnzahlText(g.geloescht, "Schüler", "Schüler");
    zeile(g.neu, "Erst nach der Frage in die Klasse gekommen, nicht verändert: ");
}

// Each pupil belongs to the first row that claims it: the leavers' pass first,
// then the promotions, each from the last row up (the marked pupils' row first).
struct TZuordnung {
    // Index i in both lists stands for row i of zeilen; a row that takes nobody keeps an empty
    // list.
    QList<QList<int>> abgang;    // by row
    QList<QList<int>> versetzt;  // by row
};

TZuordnung zuordnen(db::Connection &c, const QList<TVersetzungZeile> &zeilen)
{
    TZuordnung z;
    z.abgang.resize(zeilen.size());
    z.versetzt.resize(zeilen.size());
    // Shared by both passes, which is what keeps a pupil from being claimed twice. If pupil 7 of
    // class 5a is marked and the marked pupils' row is ticked, that row takes him and 5a gets the
    // rest; if it is not ticked, he stays with 5a.
    QSet<int> vergeben;
    auto nehmen = [&](const TVersetzungZeile &zeile, QList<int> &ziel) {
        const QList<int> ids = schuelerDerZeile(c, zeile);
        for (int id : ids) {
            if (!vergeben.contains(id)) {
                vergeben.insert(id);
                ziel << id;
            }
        }
    };
    for (int i = int(zeilen.size()) - 1; i >= 0; --i)
        if (zeilen[i].AB)
            nehmen(zeilen[i], z.abgang[i]);
    // A row ticked for both leaving and promotion counts as leaving. VersetzungAusfuehren uses the
    // same test, so plan and run agree.
    for (int i = int(zeilen.size()) - 1; i >= 0; --i)
        if (versetzen(zeilen[i]) && !zeilen[i].AB)
            nehmen(zeilen[i], z.versetzt[i]);
    return z;
}

} // namespace

// Proposes the next class by raising the level inside the name: at level 5 "5a" becomes "6a", at
// level 9 "9c" becomes "10c". stufe is always written and must not be null.
QString VersetzungVorschlag(const QString &klasse, int *stufe)
{
    const int l = StufeFromKlasse(klasse);
    // There is no level above 13; the empty name keeps versetzen() from promoting the row until a
    // class is entered.
    if (l >= 13) {
        *stufe = 0;
        return QString();
    }
    *stufe = l + 1;
    // At level 0 there is no number to raise, so the name stays while level 1 is proposed.
    if (l == 0)
        return klasse;
    QString neu = klasse;
    const QString alt = QString::number(l);
    // Only the first occurrence is replaced. If the name does not contain the level as digits, it
    // is proposed unchanged.
    const qsizetype pos = neu.indexOf(alt);
    if (pos >= 0)
        neu.replace(pos, alt.size(), QString::number(l + 1));
    return neu;
}

// Puts the marked pupils' row last and the others by rising level, with equal levels in their
// former order. As the passes run backwards, marked pupils are taken first and 6a moves on before
// 5a moves into it.
void VersetzungSortieren(QList<TVersetzungZeile> &zeilen)
{
    std::stable_sort(zeilen.begin(), zeilen.end(), [](const TVersetzungZeile &a, const TVersetzungZeile &b) {
        const bool am = a.KlasseAlt == VersetzungMarkierte, bm = b.KlasseAlt == VersetzungMarkierte;
        if (am != bm)
            return bm;
        return a.Stufe < b.Stufe;
    });
}

QList<TVersetzungZeile> VersetzungKlassen(db::Connection &c, const QString &schulform)
{
    // Each class's own form: the one most of its pupils have.
    db::Rows q = c.query(QStringLiteral("SELECT COALESCE(Klasse, '') AS K, COALESCE(Schulform, '') AS F, COUNT(*) AS N "
                                         "FROM Schueler WHERE COALESCE(Klasse, '') <> :AB "
                                         "GROUP BY COALESCE(Klasse, ''), COALESCE(Schulform, '') ORDER BY K, N DESC, F"),
                          {{QStringLiteral("AB"), VersetzungAbgaenger}});
    QList<TVersetzungZeile> zeilen;
    while (q.next()) {
        const QString klasse = q.value(0).toString();
        // Rows arrive by class with the largest count first, so the first one of a class holds its
        // commonest form and the rest are skipped. With 20 pupils of one form and 3 of another,
        // the form of the 20 wins; ties go to the first by name.
        if (!zeilen.isEmpty() && zeilen.constLast().KlasseAlt == klasse)
            continue;
        TVersetzungZeile z;
        z.KlasseAlt = klasse;
        z.KlasseNeu = VersetzungVorschlag(z.KlasseAlt, &z.Stufe);
        // If that commonest form is blank, the schulform passed in takes its place.
        const QString form = q.value(1).toString().trimmed();
        // The class keeps its form, carried into the form of its new level
        // ("GYM SEK I" into 11 becomes "GYM SEK II"), so it keeps the scale of its cards.
        if (!z.KlasseNeu.isEmpty())
            z.Schulform = SchulformDerStufe(form.isEmpty() ? schulform : form, z.Stufe);
        zeilen << z;
    }
    VersetzungSortieren(zeilen);
    // Its new class is empty, so it promotes nobody until one is entered.
    TVersetzungZeile m;
    m.KlasseAlt = VersetzungMarkierte;
    zeilen << m;
    return zeilen;
}

// Only reads. What it returns is both the figures for the question and the list of IDs the run is
// bound to.
TVersetzungPlan VersetzungZaehlen(db::Connection &c, const QList<TVersetzungZeile> &zeilen, bool nvLoeschen)
{
    TVersetzungPlan plan;
    const TZuordnung z = zuordnen(c, zeilen);
    plan.AbgangSchueler = z.abgang;
    plan.VersetztSchueler = z.versetzt;
    {
        // Pupils already in the leavers' class; those whom this run would add follow below, and
        // sorting then merges both groups by ID.
        db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE Klasse = :AB ORDER BY ID"),
                             {{QStringLiteral("AB"), VersetzungAbgaenger}});
        while (q.next())
            plan.LoeschbareAbgaenger << q.value(0).toInt();
    }
    for (const QList<int> &ids : z.abgang)
        plan.LoeschbareAbgaenger << ids;
    std::sort(plan.LoeschbareAbgaenger.begin(), plan.LoeschbareAbgaenger.end());
    for (int i = 0; i < zeilen.size(); ++i) {
        plan.Abgaenger += int(z.abgang[i].size());
        plan.Versetzt += int(z.versetzt[i].size());
        // Rows that would move nobody are skipped, so their marked and locked pupils do not enter
        // the totals.
        if (zeilen[i].AB || versetzen(zeilen[i])) {
            plan.NichtVersetzt += nichtVersetzteDerZeile(c, zeilen[i]);
            plan.Gesperrt += int(gesperrteDerZeile(c, zeilen[i]).size());
        }
    }
    // Covers the whole table, not just the ticked rows. Without nvLoeschen the list stays empty,
    // and that is what tells VersetzungAusfuehren to leave the marks alone.
    if (nvLoeschen) {
        db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE ") + kNV + QStringLiteral(" ORDER BY ID"));
        while (q.next())
            plan.NVSchueler << q.value(0).toInt();
        plan.NVMarkierungen = int(plan.NVSchueler.size());
    }
    return plan;
}

TVersetzungErgebnis VersetzungAusfuehren(db::Connection &c, const QList<TVersetzungZeile> &zeilen,
                                         const QDate &abgangDatum, const TVersetzungPlan &plan,
                                         const std::function<void(int)> &progress)
{
    TVersetzungErgebnis e;
    // If the turn is not granted, the result carries just AndereLaeuft and no pupil has been
    // touched.
    if (!c.tryBeginExclusive(kVersetzung, wartezeitMs(c))) {
        e.AndereLaeuft = true;
        return e;
    }
    // Takes over the transaction begun by tryBeginExclusive instead of starting a second one.
    db::Transaction tx(c, std::adopt_lock);
    if (c.engine() == db::Engine::PostgreSQL)
        // No other machine locks, promotes or deletes a pupil between the check and the change.
        c.exec(QStringLiteral("LOCK TABLE Schueler IN SHARE ROW EXCLUSIVE MODE"));
    // Holds the IDs of all rows and both passes, so geblieben can tell a pupil counted for another
    // row from a real newcomer.
    QSet<int> alleGezaehlt;
    for (const QList<QList<int>> *art : {&plan.AbgangSchueler, &plan.VersetztSchueler})
        for (const QList<int> &ids : *art)
            for (int id : ids)
                alleGezaehlt.insert(id);
    // A row's counted pupils that are still free, not marked "not promoted" and in its old class.
    const auto nochDa = [&](const TVersetzungZeile &zeile, const QList<int> &gezaehlt) {
        // Read again under the lock, then cut down to the counted IDs. With 3, 4, 5 counted and 3,
        // 5, 9 there now, 3 and 5 are moved; 9 was not part of the question.
        const QList<int> jetzt = schuelerDerZeile(c, zeile);
        const QSet<int> jetztMenge(jetzt.cbegin(), jetzt.cend());
        QList<int> ids;
        for (int id : gezaehlt)
            if (jetztMenge.contains(id))
                ids << id;
        return ids;
    };
    // e.Plan records what was really moved, in the same layout as the plan passed in, so its
    // numbers can be lower.
    e.Plan.AbgangSchueler.resize(zeilen.size());
    e.Plan.VersetztSchueler.resize(zeilen.size());
    int schritt = 0;
    for (int i = int(zeilen.size()) - 1; i >= 0; --i) {
        const TVersetzungZeile &zeile = zeilen[i];
        if (zeile.AB) {
            // value() gives an empty list for a row the plan does not have, so nobody is moved for
            // it.
            const QList<int> gezaehlt = plan.AbgangSchueler.value(i);
            const QList<int> bewegt = nochDa(zeile, gezaehlt);
            // School form, level and class teacher of a leaver stay as they were; the group is
            // cleared, which a promotion does not do.
            for (int id : bewegt)
                c.exec(QStringLiteral("UPDATE Schueler SET Abgangdatum = :Abgangdatum, Klasse = :KlasseNeu, "
                                      "Gruppe = NULL, Versetzungsvermerk = NULL, NV = :NVNeu WHERE ID = :ID"),
                       {{QStringLiteral("Abgangdatum"), abgangDatum},
                        {QStringLiteral("KlasseNeu"), VersetzungAbgaenger},
                        {QStringLiteral("NVNeu"), false},
                        {QStringLiteral("ID"), id}});
            e.Plan.Abgaenger += int(bewegt.size());
            e.Plan.AbgangSchueler[i] = bewegt;
            const TGeblieben g = geblieben(c, zeile, gezaehlt, bewegt, alleGezaehlt);
            e.Plan.Gesperrt += int(g.gesperrt.size());
            e.Liste << QStringLiteral("Klasse ") + zeile.KlasseAlt + QStringLiteral("  Abgang am ") +
                           abgangDatum.toString(QStringLiteral("dd.MM.yyyy"));
            berichten(c, bewegt, "Abgänger", "Abgänger", g, e.Liste);
        }
        // Called for every row in both passes, ticked or not, so 12 rows give 24 steps.
        if (progress)
            progress(++schritt);
    }
    for (int i = int(zeilen.size()) - 1; i >= 0; --i) {
        const TVersetzungZeile &zeile = zeilen[i];
        if (versetzen(zeile) && !zeile.AB) {
            const QList<int> gezaehlt = plan.VersetztSchueler.value(i);
            const QList<int> bewegt = nochDa(zeile, gezaehlt);
            // Form, level and teacher come from the row for all its pupils, so marked pupils from
            // different classes end up with the same values.
            for (int id : bewegt)
                c.exec(QStringLiteral("UPDATE Schueler SET Klasse = :KlasseNeu, Schulform = :SchulformNeu, "
                                      "Stufe = :StufeNeu, Klassenlehrer = :KlassenlehrerNeu, "
                                      "Versetzungsvermerk = NULL, NV = :NVNeu WHERE ID = :ID"),
                       {{QStringLiteral("KlasseNeu"), zeile.KlasseNeu},
                        {QStringLiteral("SchulformNeu"), zeile.Schulform},
                        {QStringLiteral("StufeNeu"), zeile.Stufe},
                        {QStringLiteral("KlassenlehrerNeu"), zeile.Klassenlehrer},
                        {QStringLiteral("NVNeu"), false},
                        {QStringLiteral("ID"), id}});
            e.Plan.Versetzt += int(bewegt.size());
            e.Plan.VersetztSchueler[i] = bewegt;
            const TGeblieben g = geblieben(c, zeile, gezaehlt, bewegt, alleGezaehlt);
            e.Plan.Gesperrt += int(g.gesperrt.size());
            e.Liste << QStringLiteral("Klasse ") + zeile.KlasseAlt + QStringLiteral("  versetzt nach  ") + zeile.KlasseNeu +
                           QStringLiteral(" / ") + QString::number(zeile.Stufe) + QStringLiteral(" / ") + zeile.Schulform +
                           QStringLiteral(" / ") + zeile.Klassenlehrer;
            berichten(c, bewegt, "Schüler versetzt", "Schüler versetzt", g, e.Liste);
        }
        if (progress)
            progress(++schritt);
    }
    // Must follow the moves: with the marks cleared earlier, geblieben would find no NV on those
    // pupils and list them as newcomers. The kNV condition in the update makes the total count
    // only marks really cleared, not those of pupils deleted or unmarked meanwhile.
    const QList<int> &nvLoeschen = plan.NVSchueler;
    if (!nvLoeschen.isEmpty()) {
        // Only the marks the question counted: one set meanwhile elsewhere is that machine's decision.
        for (int id : nvLoeschen)
            e.Plan.NVMarkierungen += c.exec(QStringLiteral("UPDATE Schueler SET NV = :Versetzt WHERE ID = :ID AND ") + kNV,
                                            {{QStringLiteral("Versetzt"), false}, {QStringLiteral("ID"), id}});
        e.Liste << QStringLiteral("NV-Markierungen gelöscht");
        QList<int> neu;
        // Any mark still set after the clearing and not in the plan was added after the question,
        // so it is named instead of removed.
        db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE ") + kNV + QStringLiteral(" ORDER BY ID"));
        while (q.next())
            if (!nvLoeschen.contains(q.value(0).toInt()))
                neu << q.value(0).toInt();
        if (!neu.isEmpty())
            e.Liste << QStringLiteral("Erst nach der Frage markiert, nicht gelöscht: ") +
                           SchuelerMitKlasse(c, neu).join(QStringLiteral(", "));
    }
    // Nothing is committed up to this point, so a process that ends here leaves no school half
    // promoted.
    os::killPoint("versetzung.commit");
    tx.commit();
    return e;
}

// True means writing is barred and the user has been told, so the caller should stop. Either the
// program's flag or the connection's is enough; without gProg the connection alone decides.
bool SchreibschutzMelden(const db::Connection &c)
{
    if (!(gProg && gProg->ReadOnly) && !c.isReadOnly())
        return false;
    ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
    return true;
}
