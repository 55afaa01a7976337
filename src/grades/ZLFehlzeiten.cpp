/*
 * Turns typed absence counts into numbers, stores them as rows of Fehlzeiten and sums those rows
 * for an overview by class or by pupil. Separately, it fills the absence fields of a report card
 * document from counts the caller supplies. The six counts travel as arrays in one fixed order,
 * shared by the INSERT, the SUM list and the reader of the result, so a change of order has to be
 * made in all three. Sums stay unrounded doubles until a cell or label is formatted.
 */
#include "grades/ZLFehlzeiten.h"

#include "platform/db/Connection.h"
#include "platform/wp/Document.h"
#include "records/ZLWPT.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>

std::optional<double> FehlzeitZahl(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    // Needs at least one digit and allows at most one mark, so "," alone and "1,5,0" are rejected.
    // The mark is read as a decimal mark in every case: "1.000" gives 1.
    static const QRegularExpression form(QStringLiteral("^(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    if (!form.match(t).hasMatch())
        return std::nullopt;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    if (c.endsWith(QLatin1Char('.')))
        c.chop(1);
    // Together with the chop above this leaves digits on both sides of a point or no point at all:
    // ",5" becomes "0.5" and "2." becomes "2".
    if (c.startsWith(QLatin1Char('.')))
        c.prepend(QLatin1Char('0'));
    bool ok = false;
    const double v = c.toDouble(&ok); // QString::toDouble reads the C locale: "." only, no group separators
    if (!ok)
        return std::nullopt;
    return v;
}

TSchuelerStand FehlzeitEinfuegen(db::Connection &c, const TFehlzeitEintrag &e)
{
    // The pupil check and the INSERT share one transaction, so the row held by SchuelerHalten
    // stays held until the commit. Any state but Frei returns before the INSERT, with nothing
    // committed.
    db::Transaction tx(c);
    const TSchuelerStand stand = SchuelerHalten(c, e.SchuelerID);
    if (stand != TSchuelerStand::Frei)
        return stand;
    c.exec(QStringLiteral("INSERT INTO Fehlzeiten (SchuelerID, Datum, FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, VSP_UE, "
                          "Grund_K, Grund_T) VALUES (:SID, :Datum, :FTGE, :FTGUE, :FSTE, :FSTUE, :VSPE, :VSPUE, "
                          ":GrundKZ, :Grund)"),
           {{QStringLiteral("SID"), e.SchuelerID},
            {QStringLiteral("Datum"), e.Datum},
            {QStringLiteral("FTGE"), e.Werte[0]},
            {QStringLiteral("FTGUE"), e.Werte[1]},
            {QStringLiteral("FSTE"), e.Werte[2]},
            {QStringLiteral("FSTUE"), e.Werte[3]},
            {QStringLiteral("VSPE"), e.Werte[4]},
            {QStringLiteral("VSPUE"), e.Werte[5]},
            {QStringLiteral("GrundKZ"), e.GrundKZ},
            {QStringLiteral("Grund"), e.Grund}});
    tx.commit();
    return stand;
}

// Each total is computed here from its two parts, so the three fields of a kind agree: FTGE 3 and
// FTGUE 1 write 4, 1 and 3.
QList<std::pair<QString, QString>> FehlzeitenFelder(const TFehlzeiten &f)
{
    auto n = [](int v) { return QString::number(v); };
    return {{QStringLiteral("FTG@zeugnis"), n(f.FTGE + f.FTGUE)}, {QStringLiteral("FTGUE@zeugnis"), n(f.FTGUE)},
            {QStringLiteral("FTGE@zeugnis"), n(f.FTGE)},           {QStringLiteral("FST@zeugnis"), n(f.FSTE + f.FSTUE)},
            {QStringLiteral("FSTUE@zeugnis"), n(f.FSTUE)},         {QStringLiteral("FSTE@zeugnis"), n(f.FSTE)},
            {QStringLiteral("VSP@zeugnis"), n(f.VSPE + f.VSPUE)},  {QStringLiteral("VSPUE@zeugnis"), n(f.VSPUE)},
            {QStringLiteral("VSPE@zeugnis"), n(f.VSPE)}};
}

int FehlzeitenInDokument(wp::Document &doc, const TFehlzeiten &f)
{
    int gesetzt = 0;
    for (const auto &[name, wert] : FehlzeitenFelder(f))
        if (FieldSetText(doc, name, wert))
            ++gesetzt;
    return gesetzt;
}

// 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2.
int FehlzeitRunden(double value)
{
    return int(std::nearbyint(value)); // default rounding mode: to nearest, ties to even
}

namespace {
// The column order is the index order of the Summen arrays; summenLesen relies on it and takes six
// consecutive columns starting at erste.
const QString kSummen = QStringLiteral("SUM(f.FTG_E), SUM(f.FTG_UE), SUM(f.FST_E), SUM(f.FST_UE), SUM(f.VSP_E), "
                                       "SUM(f.VSP_UE)");

void summenLesen(const db::Rows &q, int erste, std::array<double, 6> &summen)
{
    for (int i = 0; i < 6; ++i)
        summen[size_t(i)] = q.value(erste + i).toDouble();
}
} // namespace

TFehlzeitenUebersicht FehlzeitenUebersicht(db::Connection &c, const QString &klasse, const QDate &von,
                                          const QDate &bis, bool nachGeschlecht)
{
    TFehlzeitenUebersicht u;
    db::Params p{{QStringLiteral("DatumA"), von}, {QStringLiteral("DatumE"), bis}};
    const QString aus = QStringLiteral(" FROM Fehlzeiten f JOIN Schueler s ON f.SchuelerID = s.ID"
                                       " WHERE f.Datum >= :DatumA AND f.Datum <= :DatumE");
    db::Rows q;
    const bool klassensicht = !klasse.isEmpty();
    if (klassensicht) {
        p.insert(QStringLiteral("Klasse"), klasse);
        const db::Dialect &d = c.dialect();
        const QString namen = d.germanOrder(QStringLiteral("s.Name")) + QStringLiteral(", ") +
                              d.germanOrder(QStringLiteral("s.Vorname"));
        // Grouping by s.ID keeps namesakes apart, and s.ID at the end of the order gives them a
        // fixed sequence. s.Geschlecht is grouped as well because the ORDER BY may name it.
        q = c.query(QStringLiteral("SELECT s.ID, s.Name, s.Vorname, ") + kSummen + aus +
                        QStringLiteral(" AND s.Klasse = :Klasse GROUP BY s.ID, s.Name, s.Vorname, s.Geschlecht"
                                       " ORDER BY ") +
                        (nachGeschlecht ? QStringLiteral("s.Geschlecht, ") : QString()) + namen +
                        QStringLiteral(", s.ID"),
                    p);
    } else {
        q = c.query(QStringLiteral("SELECT s.Klasse, ") + kSummen + aus +
                        QStringLiteral(" GROUP BY s.Klasse ORDER BY s.Klasse"),
                    p);
    }
    while (q.next()) {
        TFehlzeitenZeile z;
        if (klassensicht) {
            z.SchuelerID = q.value(0).toInt();
            z.Name = q.value(1).toString();
            z.Vorname = q.value(2).toString();
            // Three columns precede the sums in the class view, one in the school view; a new
            // leading column shifts this start index.
            summenLesen(q, 3, z.Summen);
        } else {
            z.Klasse = q.value(0).toString();
            summenLesen(q, 1, z.Summen);
        }
        // Adds the raw sums, not the rounded cells: two rows of 1.5 total 3, although each is
        // shown as 2.
        for (size_t i = 0; i < 6; ++i)
            u.Summen[i] += z.Summen[i];
        u.Zeilen << z;
    }
    return u;
}

QString FehlzeitZelle(double summe)
{
    const int v = FehlzeitRunden(summe);
    return v == 0 ? QString() : QString::number(v);
}

QString FehlzeitSummeText(double entschuldigt, double unentschuldigt)
{
    // Each part is rounded before adding, so the total equals the two numbers in brackets: 1.5 and
    // 2.5 give "4 (2/2)".
    const int e = FehlzeitRunden(entschuldigt), ue = FehlzeitRunden(unentschuldigt);
    if (e + ue < 1)
        return QStringLiteral("-/-");
    return QString::number(e + ue) + QStringLiteral(" (") + QString::number(e) + QLatin1Char('/') +
           QString::number(ue) + QLatin1Char(')');
}
