/*
 * Counts the school recommendations of one year from the table Schueler and answers them as list
 * variables, class rows, pupil rows and school rows. CalcSLEStatistik fills a statistics object,
 * while SLEStatistikValue runs no query and reads the two global objects, so its answers are as
 * fresh as the last computation stored there. A table of variables, built once, ties each
 * printable name to the place of its figure. The functions for classes, pupils and schools query
 * the database on each call and keep nothing.
 */
#include "grades/ZLSLE.h"

#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"

#include <QCollator>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

// Both objects start with zero counts, so a count variable prints as empty text until a
// computation has filled them.
TSLEStatistik gSLEStatistik;
TSLEStatistik gSLEStatistikAL;

namespace {
// Codes searched inside the decisions, by type (SO has none: it is what is left).
const char *const kCodes[SLE_ArtAnzahl] = {"HS", "RS", "GY", "OBS", "IGS", nullptr, "WH"};
// Short names of the types in variable names.
const char *const kKurz[SLE_ArtAnzahl] = {"HS", "RS", "GY", "OBS", "IGS", "SO", "WH"};

// How often the code stands inside the decision: a text holding two codes counts for both.
int vorkommen(const QString &wert, int art)
{
    // SO has a null code and gives 0 here. The search heeds case and takes codes only as they
    // stand: "HR" holds neither "HS" nor "RS" and counts for no type.
    return kCodes[art] ? int(wert.count(QLatin1String(kCodes[art]))) : 0;
}

// Shows the wait notice for as long as the object lives. The destructor takes it down, so it also
// goes away when a query throws.
struct TWaitInfo {
    TWaitInfo()
    {
        if (gProg)
            gProg->ShowWaitInfo(QStringLiteral("Berechnung"));
    }
    ~TWaitInfo()
    {
        if (gProg)
            gProg->HideWaitInfo();
    }
};
} // namespace

bool SLEAuslaender(const QVariant &staat)
{
    // Null and blank text count as unknown, not as foreign. The stateless code "XX" does count as
    // foreign here.
    const QString s = staat.toString().trimmed();
    return !s.isEmpty() && s != QLatin1String("D") && s != QLatin1String("DE");
}

void CalcSLEStatistik(db::Connection &c, const QString &schuljahr, bool nurAuslaender, TSLEStatistik &stat)
{
    stat = TSLEStatistik{};
    const TWaitInfo warten;
    // Counting goes into this local object and is copied out at the very end, so an exception on
    // the way leaves stat cleared instead of half filled.
    TSLEStatistik s;
    db::Rows q = c.query(QStringLiteral("SELECT Name, Staat, SchulempfehlungTR, SchulempfehlungEW, Schulempfehlung, "
                                         "SchulempfehlungAM FROM Schueler WHERE SchulempfehlungSJ = :SJ"),
                          {{QStringLiteral("SJ"), schuljahr}});
    // The order is that of query columns 2 to 5 and of the group numbers 0 to 3 in TSLEVariable; a
    // change to one needs the others changed too.
    TSLEGruppe *gruppen[4] = {&s.TR, &s.EW, &s.SE, &s.UG};
    while (q.next()) {
        if (q.value(0).isNull())
            continue; // the totals count names
        const QVariant staat = q.value(1);
        if (nurAuslaender && !SLEAuslaender(staat))
            continue;
        QString werte[4];
        for (int g = 0; g < 4; ++g) {
            werte[g] = q.value(2 + g).toString();
            // Every non-empty decision counts in the total, also a code that kCodes lacks, such as
            // "UK". Such a code reaches SO through the remainder formed after the loop.
            if (!werte[g].isEmpty())
                ++gruppen[g]->Gesamt;
        }
        // Without the filter the breakdown leaves out the stateless code "XX": those pupils land in SO.
        if (nurAuslaender || staat.toString() != QLatin1String("XX"))
            for (int g = 0; g < 4; ++g)
                for (int art = 0; art < SLE_ArtAnzahl; ++art)
                    gruppen[g]->Art[art] += vorkommen(werte[g], art);
        // Transfers by recommendation: SO holds the registrations at any other type.
        const QString &am = werte[3];
        if (am.isEmpty())
            continue;
        int typ = SLE_SO;
        // Here the whole text must equal a code, whereas vorkommen searches inside it. A transfer
        // "FÖS" matches none and stays at SLE_SO.
        for (int art = 0; art < SLE_ArtAnzahl; ++art)
            if (kCodes[art] && am == QLatin1String(kCodes[art]))
                typ = art;
        // r runs over SLE_HS, SLE_RS and SLE_GY, which are 0 to 2, and so serves as type and as
        // column. A transfer "GY" with the recommendation "RS" raises UG_Empfehlung[SLE_GY][1].
        for (int r = 0; r < 3; ++r)
            s.UG_Empfehlung[typ][r] += vorkommen(werte[2], r);
    }
    // SO is what the total leaves after the other types, so this has to follow the whole loop over
    // the rows. A total of 10 with HS 3, RS 2, GY 4 and nothing else gives SO 1.
    for (TSLEGruppe *g : gruppen) {
        int rest = g->Gesamt;
        for (int art = 0; art < SLE_ArtAnzahl; ++art)
            if (art != SLE_SO)
                rest -= g->Art[art];
        g->Art[SLE_SO] = rest;
    }
    // Only three types are taken off, so votes for OBS or IGS remain in it. With a total of 10, HS
    // 3, RS 2, GY 4 and OBS 1 this is 1, while SO is 0.
    s.TR_unklar = s.TR.Gesamt - s.TR.Art[SLE_HS] - s.TR.Art[SLE_RS] - s.TR.Art[SLE_GY];
    s.Schuljahr = schuljahr;
    s.NurAuslaender = nurAuslaender;
    stat = s;
}

namespace {
// One printable variable: its name and the coordinates by which zahl finds the figure. When
// empfehlung is set, art means the transfer type of the cross table.
struct TSLEVariable {
    QString name;
    bool al = false;    // reads gSLEStatistikAL
    int gruppe = 0;     // 0 TR, 1 EW, 2 SE, 3 UG
    int art = -1;       // -1 the total, 0..6 a type, 7 TR_unklar
    int empfehlung = -1; // transfers by recommendation: HS, RS, GY
    bool prozent = false;
};

// The order of the entries is the order SLEStatistikNamen hands out: the four groups and the cross
// table for all pupils, then the transfers and their cross table once more for the foreign pupils.
std::vector<TSLEVariable> variablenAufbauen()
{
    std::vector<TSLEVariable> v;
    const char *const praefix[4] = {"TR_", "EW_", "SE_", "UG_"};
    const int arten[] = {SLE_HS, SLE_RS, SLE_GY, SLE_OBS, SLE_IGS, SLE_SO, SLE_WH};
    auto gruppe = [&](int g, bool al) {
        const QString p = QLatin1String(praefix[g]);
        const QString suffix = al ? QStringLiteral("-AL") : QString();
        v.push_back({p + QStringLiteral("Gesamt") + suffix, al, g, -1, -1, false});
        for (bool prozent : {false, true}) {
            const QString ps = prozent ? QStringLiteral("_P") : QString();
            for (int art : arten) {
                // The trend conference also answers its comprehensive-school count as "GE".
                if (g == 0 && art == SLE_IGS)
                    v.push_back({p + QStringLiteral("GE") + ps + suffix, al, g, art, -1, prozent});
                v.push_back({p + QLatin1String(kKurz[art]) + ps + suffix, al, g, art, -1, prozent});
            }
            // This name takes no suffix, which is enough because group 0 is built for all pupils
            // only.
            if (g == 0)
                v.push_back({p + QStringLiteral("unklar") + ps, al, g, 7, -1, prozent});
        }
    };
    // The cross table of transfers by recommendation. "UG_GY-RS_P-AL" is the transfers to GY with
    // the recommendation RS, in percent, among the foreign pupils.
    auto kreuz = [&](bool al) {
        const QString suffix = al ? QStringLiteral("-AL") : QString();
        for (bool prozent : {false, true})
            for (int r = 0; r < 3; ++r)
                for (int art : arten)
                    v.push_back({QStringLiteral("UG_") + QLatin1String(kKurz[art]) + QLatin1Char('-') +
                                     QLatin1String(kKurz[r]) + (prozent ? QStringLiteral("_P") : QString()) + suffix,
                                 al, 3, art, r, prozent});
    };
    for (int g = 0; g < 4; ++g)
        gruppe(g, false);
    kreuz(false);
    gruppe(3, true);
    kreuz(true);
    return v;
}

const std::vector<TSLEVariable> &variablen()
{
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid.
    static const std::vector<TSLEVariable> v = variablenAufbauen();
    return v;
}

int zahl(const TSLEStatistik &s, const TSLEVariable &v)
{
    const TSLEGruppe *gruppen[4] = {&s.TR, &s.EW, &s.SE, &s.UG};
    const TSLEGruppe &g = *gruppen[v.gruppe];
    // The cross table is tested first because its entries carry an art as well. The values -1 and
    // 7 must be caught before the last line, since Art has room for 0 to 6 only.
    if (v.empfehlung >= 0)
        return s.UG_Empfehlung[v.art][v.empfehlung];
    if (v.art < 0)
        return g.Gesamt;
    if (v.art == 7)
        return s.TR_unklar;
    return g.Art[v.art];
}
} // namespace

const QStringList &SLEStatistikNamen()
{
    static const QStringList namen = [] {
        QStringList n;
        for (const TSLEVariable &v : variablen())
            n << v.name;
        return n;
    }();
    return namen;
}

QString SLEStatistikValue(const QString &name, const QVariant &)
{
    for (const TSLEVariable &v : variablen()) {
        if (name.compare(v.name, Qt::CaseInsensitive) != 0)
            continue;
        const TSLEStatistik &s = v.al ? gSLEStatistikAL : gSLEStatistik;
        const TSLEGruppe *gruppen[4] = {&s.TR, &s.EW, &s.SE, &s.UG};
        const int n = zahl(s, v);
        // The base is the total of the group, for the cross table too: 5 pupils who went to GY
        // with the recommendation RS are taken as 5 of all 50 transfers, however many went to GY.
        if (v.prozent)
            return PercentText(n, gruppen[v.gruppe]->Gesamt);
        return n == 0 ? QString() : QString::number(n);
    }
    return QStringLiteral("--");
}

QString SLEZelle(int anzahl, int basis, bool prozent)
{
    if (prozent)
        return PercentText(anzahl, basis);
    return anzahl == 0 ? QString() : QString::number(anzahl);
}

QList<TSLEKlasse> SLEKlassen(db::Connection &c, const QString &schuljahr, bool nurAuslaender)
{
    QList<TSLEKlasse> out;
    db::Rows q = c.query(QStringLiteral("SELECT Klasse, Name, Staat, Schulempfehlung, SchulempfehlungAM FROM Schueler"
                                         " WHERE SchulempfehlungSJ = :SJ ORDER BY (Klasse IS NULL), ") +
                              c.dialect().germanOrder(QStringLiteral("Klasse")),
                          {{QStringLiteral("SJ"), schuljahr}});
    while (q.next()) {
        if (nurAuslaender && !SLEAuslaender(q.value(2)))
            continue;
        const QString klasse = q.value(0).toString();
        // The rows arrive sorted by class, so a change of class opens the next entry and no lookup
        // is needed. Pupils whose class is null sort last and come under an empty name.
        if (out.isEmpty() || out.constLast().Klasse != klasse) {
            out.append(TSLEKlasse{});
            out.last().Klasse = klasse;
        }
        TSLEKlasse &k = out.last();
        // Tested after the entry is opened: a class whose pupils all lack a name still appears,
        // with zeros.
        if (q.value(1).isNull())
            continue;
        ++k.Anzahl;
        const QString se = q.value(3).toString();
        k.HS += vorkommen(se, SLE_HS);
        k.RS += vorkommen(se, SLE_RS);
        k.GY += vorkommen(se, SLE_GY);
        k.OBS += vorkommen(se, SLE_OBS);
        k.GE += vorkommen(se, SLE_IGS);
        // Repetition comes from the transfer column, the other types from the recommendation. That
        // is why SO() does not subtract WH.
        k.WH += vorkommen(q.value(4).toString(), SLE_WH);
    }
    return out;
}

QList<TSLESchueler> SLESchuelerKlasse(db::Connection &c, const QString &schuljahr, const QString &klasse,
                                      bool nurAuslaender, bool nachGeschlecht)
{
    const db::Dialect &d = c.dialect();
    // The null test sorts as 0 before 1 and puts pupils without a recommendation last, wherever
    // the database itself would place nulls.
    QString ordnung = QStringLiteral("(Schulempfehlung IS NULL), ") + d.germanOrder(QStringLiteral("Schulempfehlung"));
    if (nachGeschlecht)
        ordnung += QStringLiteral(", (Geschlecht IS NULL), Geschlecht");
    // The ID settles ties, so two pupils of the same name keep a fixed order between calls.
    ordnung += QStringLiteral(", ") + d.germanOrder(QStringLiteral("Name")) + QStringLiteral(", ") +
               d.germanOrder(QStringLiteral("Vorname")) + QStringLiteral(", ID");
    // An SQL comparison with null is never true, so pupils without a class are not found by any
    // value of klasse.
    db::Rows q = c.query(QStringLiteral("SELECT ID, Name, Vorname, Staat, Schulempfehlung, SchulempfehlungTR, "
                                         "SchulempfehlungEW, SchulempfehlungAM FROM Schueler WHERE SchulempfehlungSJ = :SJ"
                                         " AND Klasse = :Klasse ORDER BY ") +
                              ordnung,
                          {{QStringLiteral("SJ"), schuljahr}, {QStringLiteral("Klasse"), klasse}});
    QList<TSLESchueler> out;
    while (q.next()) {
        if (nurAuslaender && !SLEAuslaender(q.value(3)))
            continue;
        // Filled by position: query columns 4 to 7 must follow the member order recommendation,
        // TR, EW, AM.
        out << TSLESchueler{q.value(0).toInt(),      q.value(1).toString(), q.value(2).toString(),
                            q.value(4).toString(),   q.value(5).toString(), q.value(6).toString(),
                            q.value(7).toString()};
    }
    return out;
}

QList<TStat_Schulen> SLESchulen(db::Connection &c, const QString &schuljahr)
{
    QList<TStat_Schulen> gewuenscht, nurUebergang;
    // The pointer leads into the list and holds only until the next append, so the callers use it
    // at once.
    auto finde = [](QList<TStat_Schulen> &l, const QString &name) -> TStat_Schulen * {
        for (TStat_Schulen &s : l)
            if (s.Schulname == name)
                return &s;
        return nullptr;
    };
    db::Rows q = c.query(QStringLiteral("SELECT SchulempfehlungEWSchule, Abgangschule FROM Schueler"
                                         " WHERE SchulempfehlungSJ = :SJ"),
                          {{QStringLiteral("SJ"), schuljahr}});
    // The rows are kept because they are gone through twice. All wishes must be in before the
    // first transfer is placed, or a school could land in nurUebergang although a later row wishes
    // it. Wishes A, A and transfers A, B give A with 2 and 1, and B with 0 and 1.
    QList<QPair<QString, QString>> zeilen;
    while (q.next())
        zeilen << qMakePair(q.value(0).toString(), q.value(1).toString());
    for (const auto &[ew, am] : std::as_const(zeilen))
        if (!ew.isEmpty()) {
            if (TStat_Schulen *s = finde(gewuenscht, ew))
                ++s->AnzEW;
            else
                gewuenscht.append(TStat_Schulen{ew, 1, 0});
        }
    for (const auto &[ew, am] : std::as_const(zeilen))
        if (!am.isEmpty()) {
            if (TStat_Schulen *s = finde(gewuenscht, am))
                ++s->AnzAM;
            else if (TStat_Schulen *t = finde(nurUebergang, am))
                ++t->AnzAM;
            else
                nurUebergang.append(TStat_Schulen{am, 0, 1});
        }
    QCollator deutsch{QLocale(QLocale::German, QLocale::Germany)};
    auto nachName = [&deutsch](const TStat_Schulen &a, const TStat_Schulen &b) {
        const int r = deutsch.compare(a.Schulname, b.Schulname);
        // Names the collator holds equal are ordered by exact comparison, since std::sort does not
        // keep the order of equal elements.
        return r != 0 ? r < 0 : a.Schulname < b.Schulname;
    };
    // Each list is sorted by itself so that the wished schools stay ahead of the others when the
    // two are joined.
    std::sort(gewuenscht.begin(), gewuenscht.end(), nachName);
    std::sort(nurUebergang.begin(), nurUebergang.end(), nachName);
    return gewuenscht + nurUebergang;
}
