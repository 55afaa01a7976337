#include "exchange/ZLDatenaustauschImportTeil.h"

#include "exchange/ZLDatenaustauschDB.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <functional>

namespace austausch {

qint64 hoechstJeSchueler(const QString &tabelle)
{
    static const QHash<QString, qint64> grenzen{{QStringLiteral("Zeugnisse"), 1'000},
                                                {QStringLiteral("Notensammlung"), 20'000},
                                                {QStringLiteral("Fehlzeiten"), 20'000},
                                                {QStringLiteral("Dokumente"), 20'000}};
    return grenzen.value(tabelle, 0);
}

} // namespace austausch

using namespace austausch;

namespace {

// Rows a part of any real school's file stays far below: a part beyond them
// comes from a damaged or forged file and would keep the read busy for hours.
qint64 hoechstZeilen(const QString &tabelle)
{
    static const QHash<QString, qint64> grenzen{
        {QStringLiteral("Einstellungen"), 100'000}, {QStringLiteral("Faecher"), 10'000},
        {QStringLiteral("Formulare"), 10'000},      {QStringLiteral("TB"), 200'000},
        {QStringLiteral("Schueler"), 100'000},      {QStringLiteral("Zeugnisse"), 1'000'000},
        {QStringLiteral("Dokumente"), 1'000'000},   {QStringLiteral("Notensammlung"), 2'000'000},
        {QStringLiteral("Fehlzeiten"), 2'000'000}};
    return grenzen.value(tabelle, 100'000);
}

QString teilName(const QString &tabelle)
{
    if (tabelle == QLatin1String("Faecher"))
        return QStringLiteral("Fächer");
    if (tabelle == QLatin1String("TB"))
        return QStringLiteral("Textbausteine");
    if (tabelle == QLatin1String("Schueler"))
        return QStringLiteral("Schülerdaten");
    return tabelle;
}

// What one entry of a part is, and how often a real file writes it. The rows that
// stay come first: a card gives a subject's row twice when its field stands twice,
// and both grade sources may give it once more; on one day a pupil may miss the
// day, lessons and arrive late, each entered twice, and a day holds no more than
// a day's lessons. Beyond that a file repeats its rows: each would count once more
// (a setting read by the order of its rows, a day counted thousands of times).
struct TEintragGrenze {
    const char *tabelle;
    const char *spalten[4]; // besides the pupil, what names one entry; "Art" is the kind of absence
    int hoechstens;         // rows of one entry
    int hoechstensTag;      // ... of a missed day (kind 1), where the entry has a kind
    const char *was;        // what the log names
};
const TEintragGrenze kEintragGrenzen[] = {
    {"Notensammlung", {"SJ", "HJ", "FachKZ", "Datum"}, 4, 0, "Schüler, Halbjahr, Fach und Datum"},
    {"Fehlzeiten", {"Datum", "Art"}, 24, 2, "Schüler, Tag und Art der Fehlzeit"},
    {"Einstellungen", {"Kategorie", "Name"}, 1, 0, "Kategorie und Name"},
};

int eintragHoechstens(const TEintragGrenze &g, int art)
{
    return g.hoechstensTag > 0 && art == 1 ? g.hoechstensTag : g.hoechstens;
}

// The kinds of absence, 1 to 3, each by its counts excused and unexcused: a
// missed day, missed lessons, a late arrival. A row is of the first it counts.
const std::pair<const char *, const char *> kFehlzeitArten[] = {
    {"FTG_E", "FTG_UE"}, {"FST_E", "FST_UE"}, {"VSP_E", "VSP_UE"}};

// The settings part holds the school's settings and its selection lists alike: a
// list is a category whose rows are its entries (the entry's code as the name, its
// label as the only value, its place in the list), and a school may have typed an
// entry twice. Rows that may share category and name, as schools have them; the
// rows that stay come first. Names compare exactly: "ev" and "EV", or a name with a
// trailing space, are different entries already. Any other repeat is a setting
// that would hold two values, the one read depending on the order of the rows.
struct TEinstellungWiederholung {
    const char *was;
    const char *bedingung; // over the file's row; {LISTE} is a category of list entries only
    bool bleibt;
};
const TEinstellungWiederholung kEinstellungWiederholungen[] = {
    // a selection-list entry typed twice, with the same label or another one
    {"Eintrag einer Auswahlliste", "COALESCE(Kategorie, '') IN ({LISTE})", true},
    // no setting is read by an empty name; older files carry such rows
    {"Zeile ohne Namen", "COALESCE(Name, '') = ''", true},
    // the same setting twice, with the same value or another one
    {"Einstellung", "1 = 1", false},
};

// A row shaped as a selection-list entry: active (every list writes its entries so;
// a setting never is), and no value but its label. The file gives an empty number
// or mark as 0.
const char *const kListenEintrag =
    "COALESCE(Aktiv, 0) <> 0 AND COALESCE(TYP, 0) = 0 AND COALESCE(VI, 0) = 0 AND COALESCE(VB, 0) = 0 AND "
    "COALESCE(VF, 0) = 0 AND VD IS NULL AND VT IS NULL AND VDT IS NULL AND COALESCE(VTXT, '') = '' AND "
    "COALESCE(LENGTH(VBLB), 0) = 0";

// The rows of the settings part whose repeats the read refuses, as a condition;
// spalte names a column of the file (NULL where it has none).
QString einstellungWiederholungVerboten(const std::function<QString(const QString &)> &spalte)
{
    static const QRegularExpression wort(QStringLiteral("\\b[A-Za-z]\\w*\\b"));
    static const QSet<QString> spalten{QStringLiteral("Kategorie"), QStringLiteral("Name"), QStringLiteral("Aktiv"),
                                       QStringLiteral("TYP"),       QStringLiteral("VI"),   QStringLiteral("VB"),
                                       QStringLiteral("VF"),        QStringLiteral("VD"),   QStringLiteral("VT"),
                                       QStringLiteral("VDT"),       QStringLiteral("VTXT"), QStringLiteral("VBLB")};
    const auto mitSpalten = [&](const QString &sql) {
        QString out;
        qsizetype bis = 0;
        for (auto it = wort.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += sql.mid(bis, m.capturedStart() - bis);
            out += spalten.contains(m.captured()) ? spalte(m.captured()) : m.captured();
            bis = m.capturedEnd();
        }
        return out + sql.mid(bis);
    };
    const QString liste = QStringLiteral("SELECT COALESCE(%1, '') FROM Einstellungen GROUP BY COALESCE(%1, '') "
                                         "HAVING MIN(CASE WHEN %2 THEN 1 ELSE 0 END) = 1")
                              .arg(spalte(QStringLiteral("Kategorie")), mitSpalten(QLatin1String(kListenEintrag)));
    // Not one of the rows that stay, and one of those refused.
    QStringList bleibt, nicht;
    for (const TEinstellungWiederholung &w : kEinstellungWiederholungen) {
        QString b = mitSpalten(QLatin1String(w.bedingung));
        b.replace(QStringLiteral("{LISTE}"), liste);
        if (w.bleibt)
            bleibt << QStringLiteral("NOT (") + b + QLatin1Char(')');
        else
            nicht << QLatin1Char('(') + b + QLatin1Char(')');
    }
    return bleibt.join(QStringLiteral(" AND ")) + QStringLiteral(" AND (") + nicht.join(QStringLiteral(" OR ")) +
           QLatin1Char(')');
}

// The kind of an absence row (kFehlzeitArten), 0 for none, in the engine and of a row read.
QString fehlzeitArt(const std::function<QString(const QString &)> &spalte)
{
    QString sql = QStringLiteral("CASE");
    int art = 0;
    for (const auto &[e, ue] : kFehlzeitArten)
        sql += QStringLiteral(" WHEN COALESCE(%1, 0)<>0 OR COALESCE(%2, 0)<>0 THEN %3")
                   .arg(spalte(QLatin1String(e)), spalte(QLatin1String(ue)), QString::number(++art));
    return sql + QStringLiteral(" ELSE 0 END");
}

int fehlzeitArtVon(const TAustauschZeile &r)
{
    int art = 0;
    for (const auto &[e, ue] : kFehlzeitArten) {
        ++art;
        if (r.wert(e).toDouble() != 0 || r.wert(ue).toDouble() != 0)
            return art;
    }
    return 0;
}

// A value of the file as the log shows it: a day as "01.10.2024", none as "–".
QString zeigen(const QVariant &v)
{
    const QDate tag = v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                      : v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ? v.toDate()
                                                                                             : QDate();
    return v.isNull() ? QStringLiteral("–") : tag.isValid() ? tag.toString(QStringLiteral("dd.MM.yyyy")) : v.toString();
}

// How a refused part begins and ends in the log.
QString teilNichtEingelesen(const QString &tabelle)
{
    return QStringLiteral("Der Teil „") + teilName(tabelle) + QStringLiteral("“ der Datei wird nicht eingelesen: ");
}
const char *const kDateiVeraendert =
    " Die Datei ist beschädigt oder wurde verändert; die Daten der Schule bleiben unverändert.";

// Rows one pass of a part's checks sorts at most, about. The engine sorts in memory
// (its temporary files would not be encrypted), so a check that groups the rows of
// a big part runs in slices of it, each group whole in one slice, and holds one
// slice's rows at a time, whatever the part's size.
constexpr qint64 kZeilenJeScheibe = 200'000;

// The slices of a part of `zeilen` rows for a check whose groups share the value
// of `spalte` (compared as it is, not by a collation of the file's): one condition
// per slice, each row in exactly one of them. Equal values give the same number
// (an integer and the same as a real too); the first and last letter spread the
// names of a school, the number the IDs; a row without the value is in the first.
QStringList scheiben(const QString &spalte, qint64 zeilen)
{
    const qint64 anzahl = (zeilen + kZeilenJeScheibe - 1) / kZeilenJeScheibe;
    if (anzahl <= 1)
        return {QStringLiteral("1 = 1")};
    const QString wert = QStringLiteral("COALESCE(CASE typeof(%1) WHEN 'text' THEN unicode(%1) * 7 + "
                                        "unicode(substr(%1, -1)) WHEN 'integer' THEN %1 % 1000003 WHEN 'real' "
                                        "THEN CAST(%1 AS INTEGER) % 1000003 ELSE length(%1) END, 0)")
                             .arg(spalte);
    QStringList out;
    for (qint64 k = 0; k < anzahl; ++k)
        out << QStringLiteral("((%1 % %2) + %2) % %2 = %3").arg(wert, QString::number(anzahl), QString::number(k));
    return out;
}

// A part the read refuses before its first row: one far beyond a school's size,
// one whose rows share an ID or lack one (they could not be told apart), one that
// repeats an entry beyond what a real file writes, and one with a pupil of rows
// by the ten thousand. The checks run in the engine, over the file's rows, slice
// by slice, and hold nothing of them here.
void teilPruefen(db::Connection &c, const QString &tabelle)
{
    const QString id = c.columnExists(tabelle, QStringLiteral("ID")) ? QStringLiteral("ID") : QStringLiteral("rowid");
    db::Rows q = c.query(QStringLiteral("SELECT COUNT(*) FROM ") + tabelle);
    if (!q.next())
        return;
    const qint64 alle = q.value(0).toLongLong();
    q.finish();
    const QLocale de(QLocale::German, QLocale::Germany);
    const QString teil = teilNichtEingelesen(tabelle);
    const QString unveraendert = QString::fromUtf8(kDateiVeraendert);
    if (alle > hoechstZeilen(tabelle))
        throw db::Error(db::ErrorCode::General,
                        teil + QStringLiteral("Er enthält %1 Zeilen, weit mehr, als eine Schule hat (höchstens %2). "
                                              "Die Daten der Schule bleiben unverändert.")
                                   .arg(de.toString(alle), de.toString(hoechstZeilen(tabelle))));
    // Every row an ID of its own, and a row number of its own (the rows are walked
    // by it). In a table each row's number is its own; where each row's ID is its
    // row number, as the program writes it, no sort needs to compare them.
    db::Rows z = c.query(QStringLiteral("SELECT COUNT(%1), COALESCE(SUM(%1 IS NOT rowid), 0), "
                                        "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :T) FROM %2")
                             .arg(id, tabelle),
                         {{QStringLiteral("T"), tabelle}});
    const bool jeZeileEigene = z.next() && z.value(0).toLongLong() == alle && z.value(1).toLongLong() == 0 &&
                               z.value(2).toLongLong() == 1 && !c.columnExists(tabelle, QStringLiteral("rowid"));
    z.finish();
    const auto einzeln = [&](const QString &schluessel) {
        qint64 mit = 0;
        for (const QString &s : scheiben(schluessel, alle)) {
            db::Rows r = c.query(QStringLiteral("SELECT COUNT(*), COUNT(%1), COUNT(DISTINCT %1 COLLATE BINARY) FROM %2 WHERE %3")
                                     .arg(schluessel, tabelle, s));
            if (!r.next() || r.value(1).toLongLong() != r.value(0).toLongLong() ||
                r.value(2).toLongLong() != r.value(0).toLongLong())
                return false;
            mit += r.value(1).toLongLong();
        }
        return mit == alle;
    };
    if (!jeZeileEigene && (!einzeln(id) || !einzeln(QStringLiteral("rowid"))))
        throw db::Error(db::ErrorCode::General,
                        teil + QStringLiteral("Mehrere Zeilen haben dieselbe ID oder keine.") + unveraendert);
    // A column a file of another program lacks names nothing.
    const auto spalte = [&](const QString &name) {
        return c.columnExists(tabelle, name) ? name : QStringLiteral("NULL");
    };
    // A row goes to the pupil its SID names, whatever copy of his name it
    // carries: its rows are counted together. A row without SID goes by the copy.
    QStringList schueler, anzeige;
    if (hoechstJeSchueler(tabelle) > 0) {
        const bool mitSid = c.columnExists(tabelle, QStringLiteral("SID"));
        if (mitSid)
            schueler << QStringLiteral("SID");
        for (const char *s : {"SNAME", "SVORNAME", "SGEBDATUM"}) {
            schueler << (mitSid ? QStringLiteral("CASE WHEN SID IS NULL THEN %1 END").arg(spalte(QLatin1String(s)))
                                : spalte(QLatin1String(s)));
            if (mitSid)
                anzeige << spalte(QLatin1String(s));
        }
    }
    // Who and what a refused group is, for the log: "Albers, Kim, 01.03.2015".
    // Grouped by SID, the pupil is shown by a copy of his name (D0, D1, ...)
    // that stands after the group's columns.
    const auto wer = [&](const db::Rows &r) {
        QStringList werte;
        const int gruppe = int(r.columnCount() - 1 - anzeige.size());
        QList<int> spalten;
        for (int i = 0; i < anzeige.size(); ++i)
            spalten << gruppe + i;
        for (int i = int(schueler.size()); i < gruppe; ++i)
            spalten << i;
        if (anzeige.isEmpty()) {
            spalten.clear();
            for (int i = 0; i < gruppe; ++i)
                spalten << i;
        }
        for (const int i : std::as_const(spalten))
            werte << zeigen(r.value(i));
        return werte.join(QStringLiteral(", "));
    };
    // The first group of the rows (columns as K0, K1, ...; nur restricting them) with
    // more than `grenze` rows, slice by slice; an empty list where none has.
    // The first column (the pupil's SID or name where the part has pupils) slices the rows.
    const auto gruppeUeber = [&](QStringList innen, const QString &nur, const QString &grenze, const db::Params &p) {
        innen[0].replace(QStringLiteral(" AS K0"), QStringLiteral(" COLLATE BINARY AS K0"));
        QStringList gruppe;
        for (int i = 0; i < innen.size(); ++i)
            gruppe << QStringLiteral("K") + QString::number(i);
        QStringList zeigen, auswahl = innen;
        for (int i = 0; i < anzeige.size(); ++i) {
            zeigen << QStringLiteral(", MIN(D%1)").arg(i);
            auswahl << anzeige.at(i) + QStringLiteral(" AS D") + QString::number(i);
        }
        const auto sql = [&](const QString &scheibe) {
            return QStringLiteral("SELECT %1%7, COUNT(*) FROM (SELECT %2 FROM %3%4) WHERE %5 GROUP BY %1 "
                                  "HAVING COUNT(*) > %6 LIMIT 1")
                .arg(gruppe.join(QStringLiteral(", ")), auswahl.join(QStringLiteral(", ")), tabelle, nur, scheibe, grenze,
                     zeigen.join(QString()));
        };
        // Where the file's index gives the rows in the group's order, nothing is sorted.
        bool sortiert = false;
        for (db::Rows plan = c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql(QStringLiteral("1 = 1")), p);
             plan.next();)
            sortiert = sortiert || plan.value(plan.columnCount() - 1).toString().contains(QLatin1String("TEMP B-TREE"));
        for (const QString &s : sortiert ? scheiben(QStringLiteral("K0"), alle) : QStringList{QStringLiteral("1 = 1")}) {
            db::Rows r = c.query(sql(s), p);
            if (r.next())
                return std::make_pair(wer(r), r.value(r.columnCount() - 1).toLongLong());
        }
        return std::make_pair(QString(), qint64(0));
    };
    const auto benannt = [](QStringList spalten) {
        for (int i = 0; i < spalten.size(); ++i)
            spalten[i] += QStringLiteral(" AS K") + QString::number(i);
        return spalten;
    };
    for (const TEintragGrenze &g : kEintragGrenzen) {
        if (tabelle != QLatin1String(g.tabelle))
            continue;
        QStringList innen = schueler;
        QString grenze = QString::number(g.hoechstens);
        for (const char *name : g.spalten) {
            if (!name)
                break;
            const QString s = QLatin1String(name);
            if (s == QLatin1String("Art"))
                grenze = QStringLiteral("CASE K%1 WHEN 1 THEN %2 ELSE %3 END")
                             .arg(QString::number(innen.size()), QString::number(eintragHoechstens(g, 1)),
                                  QString::number(eintragHoechstens(g, 0)));
            innen << (s == QLatin1String("Art") ? fehlzeitArt(spalte) : spalte(s));
        }
        const QString nur = tabelle == QLatin1String("Einstellungen")
                                ? QStringLiteral(" WHERE ") + einstellungWiederholungVerboten(spalte)
                                : QString();
        const auto [welche, wie] = gruppeUeber(benannt(innen), nur, grenze, {});
        if (wie > 0)
            throw db::Error(db::ErrorCode::General,
                            teil + QStringLiteral("Dieselben Angaben (%1) stehen %2-mal darin: %3.")
                                       .arg(QString::fromUtf8(g.was), de.toString(wie), welche) +
                                unveraendert);
    }
    if (!schueler.isEmpty()) {
        const auto [welcher, wie] = gruppeUeber(benannt(schueler), QString(), QStringLiteral(":H"),
                                                {{QStringLiteral("H"), hoechstJeSchueler(tabelle)}});
        if (wie > 0)
            throw db::Error(db::ErrorCode::General,
                            teil + QStringLiteral("Ein Schüler hat darin %1 Zeilen, weit mehr, als ein Schüler hat "
                                                  "(höchstens %2): %3.")
                                       .arg(de.toString(wie), de.toString(hoechstJeSchueler(tabelle)), welcher) +
                                unveraendert);
    }
}

} // namespace

namespace austausch {

void pruefen(QSet<QString> &geprueft, db::Connection &c, const QString &tabelle)
{
    if (geprueft.contains(tabelle))
        return;
    teilPruefen(c, tabelle);
    geprueft.insert(tabelle);
}

} // namespace austausch

namespace {

// The count of `schluessel` (its lowest byte 0) in a sorted list whose entries
// carry their count in the lowest byte; counts stop at 255.
template <typename T>
int zaehlenIn(QList<T> &liste, T schluessel)
{
    const auto it = std::lower_bound(liste.begin(), liste.end(), schluessel);
    if (it == liste.end() || (*it & ~T(0xFF)) != schluessel) {
        // Grown by an eighth at a time: lists that double would hold a third more.
        const qsizetype an = it - liste.begin();
        if (liste.size() == liste.capacity())
            liste.reserve(liste.size() + liste.size() / 8 + 4);
        liste.insert(an, schluessel | T(1));
        return 1;
    }
    const int n = int(*it & 0xFF) + 1;
    if (n <= 0xFF)
        *it = schluessel | T(n);
    return n;
}

// Days since 1.1.1900 of a date shown as "dd.MM.yyyy", exactly that form; -1 for
// any other text or a day out of reach.
int tageszahl(QStringView gezeigt)
{
    if (gezeigt.size() != 10 || gezeigt[2] != u'.' || gezeigt[5] != u'.')
        return -1;
    const auto zahl = [&gezeigt](qsizetype von, qsizetype n) {
        int z = 0;
        for (qsizetype i = von; i < von + n; ++i) {
            if (gezeigt[i] < u'0' || gezeigt[i] > u'9')
                return -1;
            z = z * 10 + (gezeigt[i].unicode() - u'0');
        }
        return z;
    };
    const QDate tag(zahl(6, 4), zahl(3, 2), zahl(0, 2));
    const qint64 tage = tag.isValid() ? QDate(1900, 1, 1).daysTo(tag) : -1;
    return tage >= 0 && tage < 65536 ? int(tage) : -1;
}

} // namespace

int TEintragZaehler::zaehlen(size_t eintrag)
{
    constexpr int kListenBits = 12;
    if (FListen.empty())
        FListen.resize(size_t(1) << kListenBits);
    const quint64 schluessel = quint64(eintrag) & ~quint64(0xFF);
    return zaehlenIn(FListen[size_t(schluessel >> (64 - kListenBits))], schluessel);
}

int TEintragZaehler::zaehlenTag(int sid, int tag, int art)
{
    return zaehlenIn(FTage[sid], (quint32(tag) << 16) | (quint32(art & 0xFF) << 8));
}

void TDatenaustauschImport::zaehlen(const QString &tabelle, int sid, const TAustauschZeile &r)
{
    // The file groups its rows by SID or copy of the name; rows under many of
    // them may reach one pupil here, and each would be written over him again.
    const qint64 jeSchueler = hoechstJeSchueler(tabelle);
    if (jeSchueler <= 0)
        return;
    const QLocale de(QLocale::German, QLocale::Germany);
    const auto hierGenannt = [&] {
        QStringList werte;
        if (const std::optional<QSqlRecord> p = FSchule.firstRow(
                QStringLiteral("SELECT Name, Vorname, Geburtsdatum FROM Schueler WHERE ID=:ID"), {{QStringLiteral("ID"), sid}}))
            for (int i = 0; i < 3; ++i)
                werte << zeigen(p->value(i));
        return werte;
    };
    if (++FJeSchueler[sid] > jeSchueler)
        throw db::Error(db::ErrorCode::General,
                        teilNichtEingelesen(tabelle) +
                            QStringLiteral("Ein Schüler hat darin mehr als %1 Zeilen, weit mehr, als ein Schüler hat: %2.")
                                .arg(de.toString(jeSchueler), hierGenannt().join(QStringLiteral(", "))) +
                            QString::fromUtf8(kDateiVeraendert));
    for (const TEintragGrenze &g : kEintragGrenzen) {
        if (tabelle != QLatin1String(g.tabelle))
            continue;
        QStringList eintrag{QString::number(sid)};
        int art = 0;
        for (const char *c : g.spalten) {
            if (!c)
                break;
            const bool istArt = qstrcmp(c, "Art") == 0;
            if (istArt)
                art = fehlzeitArtVon(r);
            eintrag << (istArt ? QString::number(art) : zeigen(r.wert(c)));
        }
        // A day and a kind of absence by the day's number, exactly; any other entry
        // by a 64-bit hash of it: a part's entries by the million stay small.
        const int tag = qstrcmp(g.spalten[0], "Datum") == 0 && g.spalten[1] && qstrcmp(g.spalten[1], "Art") == 0 &&
                                !g.spalten[2] && art >= 0 && art < 256
                            ? tageszahl(eintrag.at(1))
                            : -1;
        const int n = tag >= 0 ? FJeEintrag.zaehlenTag(sid, tag, art) : FJeEintrag.zaehlen(qHash(eintrag.join(QChar(0x1F))));
        if (n > eintragHoechstens(g, art)) {
            eintrag.removeFirst();
            throw db::Error(db::ErrorCode::General,
                            teilNichtEingelesen(tabelle) +
                                QStringLiteral("Dieselben Angaben (%1) stehen mehr als %2-mal darin: %3.")
                                    .arg(QString::fromUtf8(g.was), de.toString(eintragHoechstens(g, art)),
                                         (hierGenannt() + eintrag).join(QStringLiteral(", "))) +
                                QString::fromUtf8(kDateiVeraendert));
        }
    }
}
