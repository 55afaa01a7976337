#include "grades/ZLVersetzung.h"

#include "core/DataRecords.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"
#include "platform/os/KillPoint.h"
#include "records/ZLNotenskala.h"

#include <QSet>
#include <algorithm>

namespace {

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
    if (z.KlasseAlt == VersetzungMarkierte)
        return QStringLiteral("COALESCE(M, 0) <> 0");
    p.insert(QStringLiteral("KlasseAlt"), z.KlasseAlt);
    return QStringLiteral("COALESCE(Klasse, '') = :KlasseAlt");
}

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

bool versetzen(const TVersetzungZeile &z)
{
    return z.VS && !z.KlasseNeu.isEmpty();
}

// Each pupil belongs to the first row that claims it: the leavers' pass first,
// then the promotions, each from the last row up (the marked pupils' row first).
struct TZuordnung {
    QList<QList<int>> abgang;    // by row
    QList<QList<int>> versetzt;  // by row
};

TZuordnung zuordnen(db::Connection &c, const QList<TVersetzungZeile> &zeilen)
{
    TZuordnung z;
    z.abgang.resize(zeilen.size());
    z.versetzt.resize(zeilen.size());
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
    for (int i = int(zeilen.size()) - 1; i >= 0; --i)
        if (versetzen(zeilen[i]) && !zeilen[i].AB)
            nehmen(zeilen[i], z.versetzt[i]);
    return z;
}

} // namespace

QString VersetzungVorschlag(const QString &klasse, int *stufe)
{
    const int l = StufeFromKlasse(klasse);
    if (l >= 13) {
        *stufe = 0;
        return QString();
    }
    *stufe = l + 1;
    if (l == 0)
        return klasse;
    QString neu = klasse;
    const QString alt = QString::number(l);
    const qsizetype pos = neu.indexOf(alt);
    if (pos >= 0)
        neu.replace(pos, alt.size(), QString::number(l + 1));
    return neu;
}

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
        if (!zeilen.isEmpty() && zeilen.constLast().KlasseAlt == klasse)
            continue;
        TVersetzungZeile z;
        z.KlasseAlt = klasse;
        z.KlasseNeu = VersetzungVorschlag(z.KlasseAlt, &z.Stufe);
        const QString form = q.value(1).toString().trimmed();
        // The class keeps its form, carried into the form of its new level
        // ("GYM SEK I" into 11 becomes "GYM SEK II"), so it keeps the scale of its cards.
        if (!z.KlasseNeu.isEmpty())
            z.Schulform = SchulformDerStufe(form.isEmpty() ? schulform : form, z.Stufe);
        zeilen << z;
    }
    VersetzungSortieren(zeilen);
    TVersetzungZeile m;
    m.KlasseAlt = VersetzungMarkierte;
    zeilen << m;
    return zeilen;
}

TVersetzungPlan VersetzungZaehlen(db::Connection &c, const QList<TVersetzungZeile> &zeilen, bool nvLoeschen)
{
    TVersetzungPlan plan;
    const TZuordnung z = zuordnen(c, zeilen);
    for (int i = 0; i < zeilen.size(); ++i) {
        plan.Abgaenger += int(z.abgang[i].size());
        plan.Versetzt += int(z.versetzt[i].size());
        if (zeilen[i].AB || versetzen(zeilen[i])) {
            plan.NichtVersetzt += nichtVersetzteDerZeile(c, zeilen[i]);
            plan.Gesperrt += int(gesperrteDerZeile(c, zeilen[i]).size());
        }
    }
    if (nvLoeschen) {
        db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE ") + kNV + QStringLiteral(" ORDER BY ID"));
        while (q.next())
            plan.NVSchueler << q.value(0).toInt();
        plan.NVMarkierungen = int(plan.NVSchueler.size());
    }
    return plan;
}

TVersetzungErgebnis VersetzungAusfuehren(db::Connection &c, const QList<TVersetzungZeile> &zeilen,
                                         const QDate &abgangDatum, const QList<int> &nvLoeschen,
                                         const std::function<void(int)> &progress)
{
    TVersetzungErgebnis e;
    db::Transaction tx(c);
    if (c.engine() == db::Engine::PostgreSQL)
        // No other machine locks, promotes or deletes a pupil between the choice and the change.
        c.exec(QStringLiteral("LOCK TABLE Schueler IN SHARE ROW EXCLUSIVE MODE"));
    const TZuordnung z = zuordnen(c, zeilen);
    QStringList gesperrt;
    for (const TVersetzungZeile &zeile : zeilen)
        if (zeile.AB || versetzen(zeile))
            for (const QString &n : gesperrteDerZeile(c, zeile))
                if (!gesperrt.contains(n))
                    gesperrt << n;
    int schritt = 0;
    for (int i = int(zeilen.size()) - 1; i >= 0; --i) {
        const TVersetzungZeile &zeile = zeilen[i];
        if (zeile.AB) {
            for (int id : z.abgang[i])
                c.exec(QStringLiteral("UPDATE Schueler SET Abgangdatum = :Abgangdatum, Klasse = :KlasseNeu, "
                                      "Gruppe = NULL, Versetzungsvermerk = NULL, NV = :NVNeu WHERE ID = :ID"),
                       {{QStringLiteral("Abgangdatum"), abgangDatum},
                        {QStringLiteral("KlasseNeu"), VersetzungAbgaenger},
                        {QStringLiteral("NVNeu"), false},
                        {QStringLiteral("ID"), id}});
            e.Plan.Abgaenger += int(z.abgang[i].size());
            e.Liste << QStringLiteral("Klasse ") + zeile.KlasseAlt + QStringLiteral("  Abgang am ") +
                           abgangDatum.toString(QStringLiteral("dd.MM.yyyy"));
        }
        if (progress)
            progress(++schritt);
    }
    for (int i = int(zeilen.size()) - 1; i >= 0; --i) {
        const TVersetzungZeile &zeile = zeilen[i];
        if (versetzen(zeile)) {
            for (int id : z.versetzt[i])
                c.exec(QStringLiteral("UPDATE Schueler SET Klasse = :KlasseNeu, Schulform = :SchulformNeu, "
                                      "Stufe = :StufeNeu, Klassenlehrer = :KlassenlehrerNeu, "
                                      "Versetzungsvermerk = NULL, NV = :NVNeu WHERE ID = :ID"),
                       {{QStringLiteral("KlasseNeu"), zeile.KlasseNeu},
                        {QStringLiteral("SchulformNeu"), zeile.Schulform},
                        {QStringLiteral("StufeNeu"), zeile.Stufe},
                        {QStringLiteral("KlassenlehrerNeu"), zeile.Klassenlehrer},
                        {QStringLiteral("NVNeu"), false},
                        {QStringLiteral("ID"), id}});
            e.Plan.Versetzt += int(z.versetzt[i].size());
            if (!zeile.AB)
                e.Liste << QStringLiteral("Klasse ") + zeile.KlasseAlt + QStringLiteral("  versetzt nach  ") +
                               zeile.KlasseNeu + QStringLiteral(" / ") + QString::number(zeile.Stufe) +
                               QStringLiteral(" / ") + zeile.Schulform + QStringLiteral(" / ") + zeile.Klassenlehrer;
        }
        if (progress)
            progress(++schritt);
    }
    if (!nvLoeschen.isEmpty()) {
        // Only the marks the question counted: one set meanwhile elsewhere is that machine's decision.
        for (int id : nvLoeschen)
            e.Plan.NVMarkierungen += c.exec(QStringLiteral("UPDATE Schueler SET NV = :Versetzt WHERE ID = :ID AND ") + kNV,
                                            {{QStringLiteral("Versetzt"), false}, {QStringLiteral("ID"), id}});
        e.Liste << QStringLiteral("NV-Markierungen gelöscht");
        QList<int> neu;
        db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE ") + kNV + QStringLiteral(" ORDER BY ID"));
        while (q.next())
            if (!nvLoeschen.contains(q.value(0).toInt()))
                neu << q.value(0).toInt();
        if (!neu.isEmpty())
            e.Liste << QStringLiteral("Erst nach der Frage markiert, nicht gelöscht: ") +
                           SchuelerMitKlasse(c, neu).join(QStringLiteral(", "));
    }
    e.Plan.Gesperrt = int(gesperrt.size());
    if (!gesperrt.isEmpty())
        e.Liste << QStringLiteral("Gesperrt, nicht verändert: ") + gesperrt.join(QStringLiteral(", "));
    os::killPoint("versetzung.commit");
    tx.commit();
    return e;
}

bool SchreibschutzMelden(const db::Connection &c)
{
    if (!(gProg && gProg->ReadOnly) && !c.isReadOnly())
        return false;
    ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
    return true;
}
