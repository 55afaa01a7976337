#include "exchange/ZLDatenaustauschImport.h"
#include "platform/os/PrivateFiles.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLFortschritt.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLZeilenstrom.h"
#include "grades/ZLNotensammlung.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "platform/db/Connection.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/Formulardaten.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "platform/os/KillPoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <optional>
#include <span>

TAustauschZeile::Spalten::Spalten(const QSqlRecord &namen) : FNamen(namen) {}

int TAustauschZeile::Spalten::index(const char *spalte) const
{
    // Keyed by the name's address: the code asks by literals, a few per table.
    const auto it = FPositionen.constFind(spalte);
    if (it != FPositionen.constEnd())
        return *it;
    const int i = FNamen.indexOf(QLatin1String(spalte));
    FPositionen.insert(spalte, i);
    return i;
}

QVariant TAustauschZeile::wert(const char *spalte) const
{
    const int i = FSpalten->index(spalte);
    return i >= 0 && i < FWerte.size() ? FWerte.at(i) : QVariant();
}

namespace {

const QString kZ = QStringLiteral("@zeugnis");

QString text(const TAustauschZeile &r, const char *spalte)
{
    return r.wert(spalte).toString();
}

QVariant wert(const TAustauschZeile &r, const char *spalte)
{
    return r.wert(spalte);
}

QString textWert(const QVariant &v)
{
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

QString datumText(const QVariant &v)
{
    const QDate d = AustauschDatum(v);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// A value of the file for a local column of this kind ("DATE", "BOOLEAN", ...):
// dates up to 31.12.1899 arrive as missing.
QVariant lokal(const QVariant &v, const char *typ)
{
    return AustauschWert(v, QLatin1String(typ));
}

// The pupil number as a number, -1 when empty or no number.
int nummer(const QVariant &v)
{
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : -1;
}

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

// Why a row of the file was not written over the school's: another machine
// changed, locked or deleted it after it was read. For the log.
QString anderswoNichtGeschrieben(const TSatzErgebnis &e)
{
    switch (e.status) {
    case TSatzSchreiben::Geaendert:
        return QStringLiteral("inzwischen an einem anderen Arbeitsplatz geändert") +
               (e.Spalten.isEmpty() ? QString() : QStringLiteral(" (") + e.Spalten.join(QStringLiteral(", ")) + QLatin1Char(')')) +
               QStringLiteral(" – nicht überschrieben");
    case TSatzSchreiben::Gesperrt:
        return QStringLiteral("inzwischen an einem anderen Arbeitsplatz gesperrt – nicht geändert");
    default:
        return QStringLiteral("inzwischen an einem anderen Arbeitsplatz gelöscht – nicht wieder angelegt");
    }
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

// Rows one pupil of a part never reaches, not even over ten school years; a part
// whose pupil goes beyond would keep the read busy with him for hours.
qint64 hoechstJeSchueler(const QString &tabelle)
{
    static const QHash<QString, qint64> grenzen{{QStringLiteral("Zeugnisse"), 1'000},
                                                {QStringLiteral("Notensammlung"), 20'000},
                                                {QStringLiteral("Fehlzeiten"), 20'000},
                                                {QStringLiteral("Dokumente"), 20'000}};
    return grenzen.value(tabelle, 0);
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

// The rows of a statement on the file, read a batch at a time as they are walked;
// walking them again reads them again. Statements may run while they are walked.
using TAustauschZeilen = TZeilenBereich<TAustauschZeile>;

// Makes the rows of one statement: the columns of its first row serve every row,
// their positions are found once, by name.
TAustauschZeilen::Machen zeilenMacher()
{
    auto spalten = std::make_shared<std::shared_ptr<const TAustauschZeile::Spalten>>();
    return [spalten](const db::Rows &r) {
        if (!*spalten) {
            QSqlRecord namen = r.record();
            namen.clearValues();
            *spalten = std::make_shared<const TAustauschZeile::Spalten>(namen);
        }
        QVariantList werte;
        werte.reserve(r.columnCount());
        for (int i = 0; i < r.columnCount(); ++i)
            werte << r.value(i);
        return TAustauschZeile(*spalten, std::move(werte));
    };
}

// The part's check, once in a read; geprueft holds the parts checked already.
void pruefen(QSet<QString> &geprueft, db::Connection &c, const QString &tabelle)
{
    if (geprueft.contains(tabelle))
        return;
    teilPruefen(c, tabelle);
    geprueft.insert(tabelle);
}

TAustauschZeilen zeilen(QSet<QString> &geprueft, db::Connection &c, const QString &sql, const db::Params &p = {})
{
    const qsizetype von = sql.indexOf(QLatin1String(" FROM "));
    pruefen(geprueft, c, sql.mid(von + 6).section(QLatin1Char(' '), 0, 0));
    // The file is an SQLite database: its row numbers tell rows apart, also in a
    // table of another program that has no ID.
    return TAustauschZeilen(std::make_unique<TZeilenstrom>(c, sql, p, QStringLiteral("rowid")), zeilenMacher());
}

// Walks the rows once without taking them: for parts written where no rollback
// reaches (template files, the text-module collection), a read of the file that
// breaks off must do so before the first is written.
void vorabLesen(const TAustauschZeilen &rows)
{
    for ([[maybe_unused]] const TAustauschZeile &r : rows) {
    }
}

// A column of the file and how its value is stored here ("TEXT", "DATE", ...);
// lokal names the local column where it is named otherwise.
struct TDateiSpalte {
    const char *datei;
    const char *typ;
    const char *lokal = nullptr;
};

// The row's values of these columns, each as its local kind; a column the file
// lacks is left out, and so is an empty value when ohneLeere.
void spaltenWerte(db::Params &w, const TAustauschZeile &r, std::span<const TDateiSpalte> spalten,
                  bool ohneLeere = false)
{
    for (const TDateiSpalte &s : spalten) {
        if (!r.hat(s.datei))
            continue;
        const QVariant v = r.wert(s.datei);
        if (!(ohneLeere && v.isNull()))
            w.insert(QLatin1String(s.lokal ? s.lokal : s.datei), lokal(v, s.typ));
    }
}

// What a file leaves empty never erases what a known pupil has: empty texts,
// missing dates and numbers, and the flags and level the check filled in.
void ohneLeereWerte(db::Params &w, const QStringList &ausDatei)
{
    for (auto it = w.begin(); it != w.end();) {
        const QVariant &v = it.value();
        const bool leer = v.isNull() ||
                          (!ausDatei.contains(it.key()) && v.typeId() == QMetaType::Bool && !v.toBool()) ||
                          (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) ||
                          (v.typeId() == QMetaType::QByteArray && v.toByteArray().isEmpty()) ||
                          (it.key() == QLatin1String("Stufe") && v.toInt() <= 0) ||
                          (it.key() == QLatin1String("SNR") && v.toInt() <= 0);
        it = leer ? w.erase(it) : std::next(it);
    }
}

// Thrown from a row loop when the user stopped the read.
struct TAbbruch {};

// A part's change: a transaction of its own when the part runs alone, a savepoint
// inside the whole read's transaction, so that a failed part goes alone and a
// stopped read takes everything with it.
class TTeilAenderung {
public:
    explicit TTeilAenderung(db::Connection &c)
    {
        if (c.transactionDepth() > 0)
            FSp.emplace(c);
        else
            FTr.emplace(c);
    }
    void commit()
    {
        if (FSp)
            FSp->release();
        else
            FTr->commit();
    }

private:
    std::optional<db::Transaction> FTr;
    std::optional<db::Savepoint> FSp;
};

} // namespace

TDatenaustauschImport::TDatenaustauschImport(db::Connection &schule, db::Connection &datei)
    : FSchule(schule), FDatei(datei)
{
    if (gSchule) {
        FSchuljahr = gSchule->Schuljahr;
        FHJ = gSchule->Halbjahr;
    }
    if (gProg)
        FFormularOrdner = gProg->TemplateDir() + QStringLiteral("Eigene Zeugnisformulare");
}

void TDatenaustauschImport::log(const QString &text)
{
    Protokoll << text;
    if (OnLog)
        OnLog(text);
}

void TDatenaustauschImport::stufe(const QString &text, qsizetype zeilen)
{
    FZeilen.neu();
    FJeSchueler.clear();
    FJeEintrag.clear();
    if (FFortschritt)
        FFortschritt->Stufe(text + QStringLiteral(" einlesen"), zeilen);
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
        // By a 64-bit hash of the entry: a part's entries by the million stay small.
        if (++FJeEintrag[qHash(eintrag.join(QChar(0x1F)))] > quint32(eintragHoechstens(g, art))) {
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

void TDatenaustauschImport::weiter()
{
    if (FFortschritt && !FFortschritt->Schritt())
        throw TAbbruch{};
}

void TDatenaustauschImport::schuldatenNeuLaden()
{
    try {
        if (dmData && &dmData->DB() == &FSchule)
            LoadSchuldaten();
    } catch (const db::Error &) {
        // the school record shows the new values after the next start
    }
}

TSchuelerZuordnung &TDatenaustauschImport::zuordnung()
{
    if (!FZuordnung)
        FZuordnung = std::make_unique<TSchuelerZuordnung>(FSchule);
    return *FZuordnung;
}

TSchuelerIdentitaet TDatenaustauschImport::identitaet(const TAustauschZeile &zeile, bool sexUndOrt)
{
    const bool s = zeile.hat("SNAME");
    TSchuelerIdentitaet kopie = SchuelerIdentitaetAus(
        zeile.wert(s ? "SNAME" : "Name"), zeile.wert(s ? "SVORNAME" : "Vorname"),
        sexUndOrt ? zeile.wert(s ? "SGESCHLECHT" : "Geschlecht") : QVariant(),
        sexUndOrt ? zeile.wert(s ? "SGEBORT" : "Geburtsort") : QVariant(), zeile.wert(s ? "SGEBDATUM" : "Geburtsdatum"));
    if (!s)
        return kopie;
    // The file's own pupil row names the pupil; the row's copy (often without the
    // birth date) only fills what that row lacks.
    dateiSchuelerLesen();
    const QVariant sid = wert(zeile, "SID");
    auto it = sid.isNull() ? FDateiSchueler.constEnd() : FDateiSchueler.constFind(sid.toLongLong());
    if (it == FDateiSchueler.constEnd())
        return kopie;
    TSchuelerIdentitaet w = it->Wer;
    if (!sexUndOrt)
        w.Geschlecht = w.Geburtsort = QString();
    w.Ergaenzen(kopie);
    return w;
}

void TDatenaustauschImport::dateiSchuelerLesen()
{
    if (FDateiSchuelerGelesen)
        return;
    FDateiSchuelerGelesen = true;
    if (TableExistsUni(FDatei, QStringLiteral("Schueler")))
        for (const TAustauschZeile &r : zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM Schueler"))) {
            TDateiSchueler &d = FDateiSchueler[wert(r, "ID").toLongLong()];
            d.Wer = SchuelerIdentitaetAus(r.wert("Name"), r.wert("Vorname"), r.wert("Geschlecht"), r.wert("Geburtsort"),
                                          r.wert("Geburtsdatum"));
            d.Hinweise = hinweise(r);
            d.HinweiseDa = true;
            d.GUID = text(r, "GUID").trimmed();
        }
    // The GUIDs the writer had learned only help to find a pupil: a part of
    // the file that cannot be read is said where that part is read.
    try {
        if (TableExistsUni(FDatei, QStringLiteral("Einstellungen")))
            for (const TAustauschZeile &r :
                 zeilen(FGeprueft, FDatei,
                        QStringLiteral("SELECT VI, VTXT FROM Einstellungen WHERE UPPER(Kategorie)='DATEI' AND Name LIKE :N"),
                        {{QStringLiteral("N"), AustauschGelernteGuidsName() + QStringLiteral(" %")}})) {
                const qint64 id = wert(r, "VI").toLongLong();
                TDateiSchueler &d = FDateiSchueler[id];
                int uebrig = 0;
                d.Gelernt = GelernteGuidsHierZuerst(text(r, "VTXT"), zuordnung(), &uebrig);
                if (uebrig > 0)
                    log(QStringLiteral("Hinweis: ") +
                        (d.Wer.Name.isEmpty() ? QStringLiteral("Schüler %1 der Datei").arg(id) : d.Wer.Text()) +
                        QStringLiteral(" – %1 von %2 Kennungen aus anderen Datenbanken nicht gelesen (gelesen: %3, "
                                       "die hier bekannten zuerst)")
                            .arg(uebrig)
                            .arg(uebrig + d.Gelernt.size())
                            .arg(d.Gelernt.size()));
            }
    } catch (const db::Error &) {
        for (TDateiSchueler &d : FDateiSchueler)
            d.Gelernt.clear();
    }
    // Without the pupil part, a card of the current half-year still tells the
    // class of its pupil, also for the grade rows of the same SID.
    if (TableExistsUni(FDatei, QStringLiteral("Zeugnisse")))
        for (const TAustauschZeile &r : zeilen(FGeprueft, FDatei, QStringLiteral("SELECT SID, Klasse, Stufe FROM Zeugnisse"
                                                                 " WHERE SID IS NOT NULL AND SJ=:SJ AND HJ=:HJ"),
                                          {{QStringLiteral("SJ"), SchuljahrToJahr(FSchuljahr)},
                                           {QStringLiteral("HJ"), FHJ}}))
            if (TDateiSchueler &d = FDateiSchueler[wert(r, "SID").toLongLong()]; !d.HinweiseDa) {
                d.Hinweise = TSchuelerHinweise{text(r, "Klasse").trimmed(), wert(r, "Stufe").toInt(), 0};
                d.HinweiseDa = true;
            }
}

int TDatenaustauschImport::dateiJahr()
{
    if (!FDateiJahr) {
        try {
            FDateiJahr = AustauschDateiSchuljahr(FDatei);
        } catch (const db::Error &) {
            FDateiJahr = 0; // the file says no year: its classes count as this year's
        }
    }
    return *FDateiJahr;
}

TSchuelerHinweise TDatenaustauschImport::hinweise(const TAustauschZeile &zeile)
{
    TSchuelerHinweise h;
    h.SNR = std::max(0, nummer(wert(zeile, "SNR")));
    if (!zeile.hat("SNAME")) { // a pupil row
        h.Klasse = text(zeile, "Klasse").trimmed();
        h.Stufe = wert(zeile, "Stufe").toInt();
        return h;
    }
    dateiSchuelerLesen();
    const QVariant sid = wert(zeile, "SID");
    if (auto it = sid.isNull() ? FDateiSchueler.constEnd() : FDateiSchueler.constFind(sid.toLongLong());
        it != FDateiSchueler.constEnd() && it->HinweiseDa) {
        if (h.SNR <= 0)
            h.SNR = it->Hinweise.SNR;
        h.Klasse = it->Hinweise.Klasse;
        h.Stufe = it->Hinweise.Stufe;
    }
    return h;
}

bool TDatenaustauschImport::eigeneDatei()
{
    if (!FEigeneDatei) {
        // Written by this database or a copy of it (its identity, not its name:
        // a teacher's own database is often named like the school's).
        QString datei;
        try {
            datei = AustauschDateiKennung(FDatei);
        } catch (const db::Error &) {
            // file info unreadable: the file names no writer, its parts are read all the same
        }
        FEigeneDatei = !datei.isEmpty() &&
                       datei.compare(DatenbankKennung(FSchule, false), Qt::CaseInsensitive) == 0;
    }
    return *FEigeneDatei;
}

TSchuelerHerkunft TDatenaustauschImport::herkunft(const TAustauschZeile &zeile)
{
    // The writer's pupil ID and the pupil's GUID; the lookup decides what the
    // ID is worth (another database's numbers name other children here).
    dateiSchuelerLesen();
    if (!zeile.hat("SNAME")) // a pupil row
        return {wert(zeile, "ID").toLongLong(), text(zeile, "GUID").trimmed(), eigeneDatei(),
                FDateiSchueler.value(wert(zeile, "ID").toLongLong()).Gelernt};
    const QVariant sid = wert(zeile, "SID");
    if (sid.isNull())
        return {};
    const TDateiSchueler d = FDateiSchueler.value(sid.toLongLong());
    return {sid.toLongLong(), d.GUID, eigeneDatei(), d.Gelernt};
}

TSchuelerTreffer TDatenaustauschImport::suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &h,
                                               const TSchuelerHerkunft &herkunft)
{
    // A file this school wrote comes back to the pupil it left with, also when
    // his name was corrected here while the file was out.
    const TSchuelerTreffer t = zuordnung().Suchen(wer, h, herkunft);
    // Found here for another database's file: from now on both name him alike.
    zuordnung().GuidUebernehmen(FSchule, t, herkunft);
    if (t.gefunden() && t.Hier && !FHier.contains(t.ID)) {
        FHier.insert(t.ID, *t.Hier);
        log(t.UmbenanntText(wer));
    }
    return t;
}

int TDatenaustauschImport::schueler(const TAustauschZeile &zeile, const QString &logZeile, bool sexUndOrt,
                                    bool noten)
{
    // Rows of one pupil of the file name him by his ID there. Where his row in the
    // file's pupil part gives his names and birth date, the row's copy of them adds
    // nothing, and the pupil found for the first row of that kind (grades or not,
    // sex and birthplace weighed or not) and pupil number serves every row of his.
    std::optional<qint64> dateiID;
    int snr = 0;
    if (zeile.hat("SNAME")) {
        dateiSchuelerLesen();
        const QVariant sid = wert(zeile, "SID");
        const auto it = sid.isNull() ? FDateiSchueler.constEnd() : FDateiSchueler.constFind(sid.toLongLong());
        if (it != FDateiSchueler.constEnd() && (!it->Wer.Name.isEmpty() || !it->Wer.Vorname.isEmpty()) &&
            it->Wer.Geburtsdatum.isValid()) {
            dateiID = sid.toLongLong();
            snr = std::max(0, nummer(wert(zeile, "SNR")));
            if (snr <= 0 && it->HinweiseDa)
                snr = it->Hinweise.SNR;
            for (const TDateiSchueler::TTreffer &t : it->Treffer) {
                if (t.noten != noten || t.sexUndOrt != sexUndOrt || t.snr != snr)
                    continue;
                if (t.id < 0)
                    uebersprungen(t.grund, logZeile + t.wer);
                return t.id;
            }
        }
    }
    const TSchuelerIdentitaet wer = identitaet(zeile, sexUndOrt);
    TSchuelerHinweise h = hinweise(zeile);
    h.Noten = noten;
    const TSchuelerHerkunft woher = herkunft(zeile);
    const QString werText =
        QStringLiteral(" – ") + wer.Text() + (h.Klasse.isEmpty() ? QString() : QStringLiteral(", Klasse ") + h.Klasse);
    if (dateiID) {
        const TSchuelerTreffer t = suchen(wer, h, woher);
        const int id = t.gefunden() ? t.ID : -1;
        FDateiSchueler[*dateiID].Treffer.append(
            {noten, sexUndOrt, snr, id, id < 0 ? t.Grund : QString(), id < 0 ? werText : QString()});
        if (id < 0)
            uebersprungen(t.Grund, logZeile + werText);
        return id;
    }
    // Many rows of a file belong to one pupil: each identity is looked up once per read.
    const QString schluessel = SchuelerNamenSchluessel(wer.Name, wer.Vorname) + QChar(0x1F) +
                               wer.Geburtsdatum.toString(Qt::ISODate) + QChar(0x1F) + h.Text() + QChar(0x1F) +
                               woher.GUID + QChar(0x1F) + (noten ? QLatin1Char('1') : QLatin1Char('0')) +
                               QChar(0x1F) + QString::number(woher.ID);
    auto gefunden = FTreffer.constFind(schluessel);
    if (gefunden == FTreffer.constEnd())
        gefunden = FTreffer.insert(schluessel, suchen(wer, h, woher));
    const int id = gefunden->gefunden() ? gefunden->ID : -1;
    if (id < 0)
        uebersprungen(gefunden->Grund, logZeile + werText);
    return id;
}

bool TDatenaustauschImport::uebersprungen(const QString &grund, const QString &logZeile)
{
    log(QStringLiteral("Übersprungen (") + grund + QStringLiteral("): ") + logZeile);
    ++FUebersprungen;
    return false;
}

bool TDatenaustauschImport::ueberGelesen(const QString &tabelle, qint64 id, const db::Params &hier,
                                         const db::Params &w, const QString &logZeile, qint64 *neueID)
{
    TSatzErgebnis e{TSatzSchreiben::Geschrieben, {}, {}};
    if (!speichern(
            QStringLiteral("Fehler ") + logZeile,
            [&] {
        if (id < 0) {
            const qint64 neu = SchulZeileSchreiben(FSchule, tabelle, w, -1);
            if (neueID)
                *neueID = neu;
        } else {
            e = SatzSchreiben(FSchule, tabelle, int(id), hier, GeaenderteWerte(hier, w));
        }
    },
            QString()))
        return false;
    if (!e.geschrieben())
        return uebersprungen(anderswoNichtGeschrieben(e), logZeile);
    if (FZeilen.aufnehmen())
        log(logZeile);
    return true;
}

bool TDatenaustauschImport::speichern(const QString &fehlerZeile, const std::function<void()> &schritt,
                                      const QString &logZeile)
{
    try {
        db::Savepoint sp(FSchule);
        schritt();
        sp.release();
        if (!logZeile.isEmpty() && FZeilen.aufnehmen())
            log(logZeile);
        return true;
    } catch (const db::Error &e) {
        // The server gone, the disk full, the change ended by the engine: the read stops here.
        if (LaufAbbrechen(e))
            throw;
        log(fehlerZeile + QStringLiteral(" (") + e.message() + QLatin1Char(')'));
        ++FUebersprungen;
        return false;
    }
}

void TDatenaustauschImport::schluss(const QString &text, int n, int uebersprungenVorher)
{
    if (!FZeilen.schluss().isEmpty())
        log(FZeilen.schluss());
    FZeilen.neu();
    log(text + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')'));
    const int u = FUebersprungen - uebersprungenVorher;
    if (u > 0)
        log(QStringLiteral("  übersprungen (") + QString::number(u) + QLatin1Char(')'));
    FUebernommen += n;
}

template <class Zeilen, class Einer>
int TDatenaustauschImport::teil(const QString &stufeText, const Zeilen &rows, const QString &schlussText,
                                Einer einer, std::optional<int> uebersprungenVorher)
{
    const int vorher = uebersprungenVorher.value_or(FUebersprungen);
    int n = 0;
    TTeilAenderung tr(FSchule);
    stufe(stufeText, rows.size());
    for (const auto &r : rows) {
        weiter();
        if (einer(r))
            ++n;
    }
    tr.commit();
    schluss(schlussText, n, vorher);
    return n;
}

namespace {

struct TFilterEintrag {
    int SJ = -1;
    int HJ = -1;
    QString FachKZ;
};

// Entries 1 to 100 of the comma list: year, "-", half-year, " ", subject code. An
// entry without a code, and a list placeholder in angle brackets, gives none.
QList<TFilterEintrag> filterEintraege(const QString &filter)
{
    QList<TFilterEintrag> out;
    const QStringList eintraege = filter.split(QLatin1Char(','));
    for (int i = 0; i < eintraege.size() && i < 100; ++i) {
        const QString e = eintraege.at(i).trimmed();
        const QStringList woerter = e.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (woerter.size() < 2 || e.contains(QLatin1Char('<')))
            continue;
        TFilterEintrag f;
        bool ok = false;
        const int sj = e.left(4).toInt(&ok);
        f.SJ = ok ? sj : -1;
        const int hj = e.mid(5, 1).toInt(&ok);
        f.HJ = ok ? hj : -1;
        f.FachKZ = woerter.at(1).trimmed();
        out << f;
    }
    return out;
}

} // namespace

QString TDatenaustauschImport::NotenFilterSQL(const QString &filter, QVariantMap &params)
{
    QStringList bedingungen;
    const QList<TFilterEintrag> eintraege = filterEintraege(filter);
    for (int i = 0; i < eintraege.size(); ++i) {
        const QString n = QString::number(i);
        bedingungen << QStringLiteral("(SJ=:SJ%1 AND HJ=:HJ%1 AND FachKZ=:KZ%1)").arg(n);
        params.insert(QStringLiteral("SJ") + n, eintraege.at(i).SJ);
        params.insert(QStringLiteral("HJ") + n, eintraege.at(i).HJ);
        params.insert(QStringLiteral("KZ") + n, eintraege.at(i).FachKZ);
    }
    return bedingungen.join(QStringLiteral(" OR "));
}

QStringList TDatenaustauschImport::NotenFilterFaecher(const QString &filter)
{
    QStringList out;
    for (const TFilterEintrag &e : filterEintraege(filter))
        out << e.FachKZ.toUpper();
    return out;
}

bool TDatenaustauschImport::Einlesen(const QString &fileName)
{
    log(QStringLiteral("--- EINLESEN: ") + QFileInfo(fileName).fileName() + QStringLiteral(" ---"));
    if (FSchule.isReadOnly() || (gProg && gProg->ReadOnly)) {
        log(QStringLiteral("Die Datenbank ist schreibgeschützt - es wurden keine Daten eingelesen."));
        FFehlerTeile << QStringLiteral("Datenbank schreibgeschützt");
        log(QStringLiteral("--- E N D E ---"));
        log(QString());
        return false;
    }
    const TAustauschImportOptionen &o = Optionen;
    const int jahr = SchuljahrToJahr(FSchuljahr);
    struct Teil {
        bool an;
        std::function<void()> lauf;
        const char *fehler;
    };
    const Teil teile[] = {
        {o.Schuelerdaten, [&] { ImportSchueler(o.SchuelerModus); },
         "* Fehler beim Import der Schülerstammdaten"},
        {o.Zeugnisse, [&] { ImportZeugnisse(o.Vorzeugnisse ? -1 : jahr, o.Vorzeugnisse ? -1 : FHJ); },
         "* Fehler beim Import der Zeugnisse"},
        {o.Einzelnoten, [&] { ImportNotensammlung(); }, "* Fehler beim Import der Notensammlung"},
        {o.Einzelnoten && o.NotenInFormulare, [&] { ImportNotenInFormulare(FSchuljahr, FHJ); },
         "* Fehler beim Import der Notensammlung in Formulare"},
        {o.Dokumente, [&] { ImportDokumente(); }, "* Fehler beim Import der Dokumentensammlung"},
        {o.Fehlzeiten, [&] { ImportFehlzeiten(); }, "* Fehler beim Import der Fehlzeiten"},
        {o.Schuldaten, [&] { ImportEinstellungenUndFaecher(); },
         "* Fehler beim Import der Schuldaten und Einstellungen"},
        {o.Formulare, [&] { ImportFormulare(); }, "* Fehler beim Import der Formularsammlung"},
        {o.Textbausteine, [&] { ImportTextbausteine(); }, "* Fehler beim Import der Textbausteinsammlung"},
    };
    // A part that fails goes back alone, is named in the log and in the summary,
    // and the next part runs; whatever the file's damage, nothing leaves the read.
    auto geschuetzt = [&](const Teil &t, const std::function<void()> &lauf) {
        try {
            lauf();
        } catch (const std::exception &e) {
            if (const auto *f = dynamic_cast<const db::Error *>(&e); f && LaufAbbrechen(*f))
                throw;
            FFehlerTeile << QString::fromUtf8(t.fehler).mid(2);
            log(QString::fromUtf8(t.fehler));
            log(FehlerText(e));
        }
    };
    const Teil &vorlagen = teile[7];
    TZLFortschritt fortschritt(QStringLiteral("Datenaustauschdatei einlesen"));
    FFortschritt = &fortschritt;
    FAbgebrochen = FNichtGespeichert = FVerbindungWeg = false;
    try {
        // The whole read is one change of the school: a stop takes all of it back.
        // It looks its pupils up only once the reads of other machines are kept,
        // so that a child they made is found and not made twice.
        if (!SchuelerEinlesenBeginnen(FSchule, [&] { return fortschritt.Schritt(0); }))
            throw TAbbruch{};
        db::Transaction ganz(FSchule, std::adopt_lock);
        for (const Teil &t : teile) {
            if (!t.an || &t == &vorlagen) // templates are files: written once the rest is kept
                continue;
            geschuetzt(t, [&] {
                db::Savepoint teil(FSchule);
                t.lauf();
                teil.release();
            });
        }
        os::killPoint("austausch.commit");
        ganz.commit();
    } catch (const TAbbruch &) {
        FAbgebrochen = true;
    } catch (const db::Error &e) {
        // The change as a whole could not be kept: nothing of the file stays. A lost
        // connection is offered for connecting again by the next read's first statement.
        FVerbindungWeg = VerbindungVerloren(e);
        log(FVerbindungWeg ? QStringLiteral("Verbindung zum Datenbankserver unterbrochen – das Einlesen wurde angehalten.")
                           : e.message());
        FNichtGespeichert = true;
    }
    // A few files once the database is kept: no stop halfway through them.
    FFortschritt = nullptr;
    if (FAbgebrochen || FNichtGespeichert) {
        FUebernommen = FUebersprungen = 0;
        log(FAbgebrochen ? QStringLiteral("*** Einlesen abgebrochen - es wurden keine Daten übernommen ***")
                         : QStringLiteral("*** Änderungen konnten nicht gespeichert werden - es wurden keine Daten "
                                          "übernommen ***"));
    } else {
        if (vorlagen.an)
            geschuetzt(vorlagen, vorlagen.lauf);
        if (o.Schuldaten)
            schuldatenNeuLaden();
    }
    log(QStringLiteral("--- E N D E ---"));
    log(QString());
    return FFehlerTeile.isEmpty() && !FAbgebrochen && !FNichtGespeichert;
}

QString TDatenaustauschImport::Zusammenfassung() const
{
    if (FAbgebrochen)
        return ZLAbgebrochenText();
    if (FNichtGespeichert && FVerbindungWeg)
        return QStringLiteral("Verbindung zum Datenbankserver unterbrochen. Es wurden keine Daten übernommen; die Daten "
                              "der Schule sind unverändert. Beim nächsten Einlesen wird angeboten, die Verbindung neu "
                              "aufzubauen.");
    if (FNichtGespeichert)
        return ZLNichtGespeichertText();
    // A part that failed must not read as a whole success.
    QString s = (FFehlerTeile.isEmpty() ? QStringLiteral("Datenaustauschdatei eingelesen.")
                                        : QStringLiteral("Datenaustauschdatei nur teilweise eingelesen.")) +
                QStringLiteral("\n\nÜbernommen: ") +
                QString::number(FUebernommen) + QStringLiteral("\nÜbersprungen: ") +
                QString::number(FUebersprungen);
    if (!FFehlerTeile.isEmpty())
        s += QStringLiteral("\n\nNicht eingelesen:\n") + FFehlerTeile.join(QLatin1Char('\n'));
    return s;
}

int TDatenaustauschImport::ImportSchueler(int mode)
{
    if (!TableExistsUni(FDatei, QStringLiteral("Schueler")))
        return 0;
    static const TDateiSpalte gleich[] = {{"Name", "TEXT"},
                                          {"Vorname", "TEXT"},
                                          {"Rufname", "TEXT"},
                                          {"Geschlecht", "TEXT"},
                                          {"Geburtsdatum", "DATE"},
                                          {"Geburtsort", "TEXT"},
                                          {"Religion", "TEXT"},
                                          {"Staat", "TEXT"},
                                          {"Staat2", "TEXT"},
                                          {"Schulform", "TEXT"},
                                          {"Stufe", "INTEGER"},
                                          {"Klasse", "TEXT"},
                                          {"Strasse", "TEXT"},
                                          {"PLZ", "TEXT"},
                                          {"Ort", "TEXT"},
                                          {"Ortsteil", "TEXT"},
                                          {"Telefon", "TEXT"},
                                          {"Telefon2", "TEXT"},
                                          {"Telefon3", "TEXT"},
                                          {"Fax", "TEXT"},
                                          {"EMail", "TEXT"},
                                          {"EB1Kategorie", "TEXT"},
                                          {"EB1Anrede", "TEXT"},
                                          {"EB1Vorname", "TEXT"},
                                          {"EB1Name", "TEXT"},
                                          {"EB1Strasse", "TEXT"},
                                          {"EB1Ort", "TEXT"},
                                          {"EB1Telefon", "TEXT"},
                                          {"EB1Fax", "TEXT"},
                                          {"EB1EMail", "TEXT"},
                                          {"EB2Kategorie", "TEXT"},
                                          {"EB2Anrede", "TEXT"},
                                          {"EB2Vorname", "TEXT"},
                                          {"EB2Name", "TEXT"},
                                          {"EB2Strasse", "TEXT"},
                                          {"EB2Ort", "TEXT"},
                                          {"EB2Telefon", "TEXT"},
                                          {"EB2Fax", "TEXT"},
                                          {"EB2EMail", "TEXT"},
                                          {"Einschuldatum", "DATE"},
                                          {"Zugangdatum", "DATE"},
                                          {"Zugangschule", "TEXT"},
                                          {"Abgangdatum", "DATE"},
                                          {"Abgangschule", "TEXT"},
                                          {"Gruppe", "TEXT"},
                                          {"Klassenlehrer", "TEXT"},
                                          {"Betreuer", "TEXT"},
                                          {"Profil", "TEXT"},
                                          {"ProfilNr", "INTEGER"},
                                          {"Abschluss", "TEXT"},
                                          {"Ausbildungsberuf", "TEXT"},
                                          {"Ausbildungsbetrieb", "TEXT"},
                                          {"Muttersprache", "TEXT"},
                                          {"Fremdsprachen", "TEXT"},
                                          {"Religionsunterricht", "TEXT"},
                                          {"WPF", "TEXT"},
                                          {"WF", "TEXT"},
                                          {"AG", "TEXT"},
                                          {"FU", "TEXT"},
                                          {"Ganztagsangebote", "TEXT"},
                                          {"KursDE", "TEXT"},
                                          {"KursMA", "TEXT"},
                                          {"KursFS1", "TEXT"},
                                          {"KursFS2", "TEXT"},
                                          {"KursNW", "TEXT"},
                                          {"Bild", "BLOB"},
                                          {"NV", "BOOLEAN"},
                                          {"MIK", "BOOLEAN"},
                                          {"MHBG", "BOOLEAN"},
                                          {"Schulempfehlung", "TEXT"},
                                          {"SchulempfehlungSchule", "TEXT"},
                                          {"SchulempfehlungDatum", "DATE"},
                                          {"SchulempfehlungSJ", "TEXT"},
                                          // file column, type, local column
                                          {"Bemerkung", "BLOB", "Zusatzbemerkungen"},
                                          {"SchulempfehlungText", "BLOB", "SchulempfehlungBericht"}};

    QStringList gelesen{QStringLiteral("SNR")};
    for (const TDateiSpalte &s : gleich)
        gelesen << QLatin1String(s.lokal ? s.lokal : s.datei);
    const TAustauschZeilen rows = zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM Schueler"));
    const int n = teil(QStringLiteral("Schülerdaten"), rows, QStringLiteral("Schülerdaten eingelesen"),
                       [&](const TAustauschZeile &r) {
        const QString zeile = QStringLiteral("Schülerdaten: ") + text(r, "Name") + QStringLiteral(", ") +
                              text(r, "Vorname") + QLatin1Char(' ') + datumText(wert(r, "Geburtsdatum"));
        const TSchuelerIdentitaet wer = identitaet(r, true);
        const TSchuelerHinweise h = hinweise(r);
        const TSchuelerHerkunft woher = herkunft(r);
        const TSchuelerTreffer t = suchen(wer, h, woher);
        // A namesake with another birth date is another child: the master row,
        // with its own birth date, makes a pupil of its own.
        const QString mitKlasse =
            zeile.trimmed() + (h.Klasse.isEmpty() ? QString() : QStringLiteral(" – Klasse ") + h.Klasse);
        if (t.art == TSchuelerTreffer::Unsicher)
            return uebersprungen(t.Grund, mitKlasse);
        const int id = t.gefunden() ? t.ID : -1;
        if (id >= 0 && mode != 1)
            return uebersprungen(QStringLiteral("Schüler vorhanden"), zeile);
        // Overwriting a pupil's master data needs more than a name: a namesake
        // would get another child's class, address and guardians.
        if (id >= 0 && !wer.Geburtsdatum.isValid() && !t.PerHerkunft)
            return uebersprungen(QStringLiteral("Schüler nicht eindeutig: Geburtsdatum fehlt, vorhandener Schüler wird "
                                                "nicht überschrieben"),
                                 mitKlasse);
        if (text(r, "Name").trimmed().isEmpty() || text(r, "Vorname").trimmed().isEmpty())
            return uebersprungen(QStringLiteral("ohne Namen"), zeile);
        db::Params w;
        if (id < 0) {
            DBVorgabedatenSchueler(w, TSchuelerVorgaben{});
            // The pupil keeps the GUID he left his school with, so that a file
            // written here finds him there again when it goes back.
            if (!woher.GUID.isEmpty() && !zuordnung().GuidVorhanden(woher.GUID))
                w.insert(QStringLiteral("GUID"), woher.GUID);
        }
        w.insert(QStringLiteral("SNR"), nummer(wert(r, "SNR")));
        spaltenWerte(w, r, gleich);
        const QStringList ausDatei = w.keys();
        DBDatencheckSchueler(w);
        SchuelerMailTrimmen(w);
        if (id >= 0)
            ohneLeereWerte(w, ausDatei);
        // The pupil as found: the file's values go over these, and only where they
        // differ, so that what another machine saves meanwhile is not written over.
        // The columns are named, the same for every pupil, so that the statement is
        // kept prepared.
        std::optional<QSqlRecord> alt;
        if (id >= 0) {
            QStringList spalten = gelesen;
            for (auto it = w.cbegin(); it != w.cend(); ++it)
                if (!spalten.contains(it.key()))
                    spalten << it.key();
            alt = FSchule.firstRow(QStringLiteral("SELECT MLock, ") + spalten.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM Schueler WHERE ID=:ID"),
                                   {{QStringLiteral("ID"), id}});
            if (!alt)
                return uebersprungen(QStringLiteral("Schüler inzwischen an einem anderen Arbeitsplatz gelöscht – "
                                                    "nicht wieder angelegt"),
                                     zeile);
            // A locked pupil's entry is not changed by any file.
            if (alt->value(QStringLiteral("MLock")).toBool())
                return uebersprungen(QStringLiteral("Schüler gesperrt"), zeile);
        }
        if (id >= 0 && NachDemLesen())
            NachDemLesen()(QStringLiteral("Schueler"));
        // Found by his GUID under another name or birth date: which of the two
        // is right only a person can tell, so his master data stays as it is.
        if (t.Hier)
            return uebersprungen(QStringLiteral("Schüler hier unter anderem Namen oder Geburtsdatum, Schülerdaten "
                                                "nicht überschrieben"),
                                 mitKlasse);
        db::Params hier;
        if (alt)
            for (auto it = w.cbegin(); it != w.cend(); ++it)
                hier.insert(it.key(), alt->value(it.key()));
        const QString gelassen =
            alt && dateiJahr() > 0 && dateiJahr() != SchuljahrToJahr(FSchuljahr) ? JahresdatenLassen(w, hier, dateiJahr())
                                                                                 : QString();
        qint64 neueID = id;
        if (!ueberGelesen(QStringLiteral("Schueler"), id, hier, w, zeile, &neueID))
            return false;
        if (!gelassen.isEmpty())
            log(QStringLiteral("Hinweis: ") + zeile + QStringLiteral(" – ") + gelassen);
        if (id < 0) // the same pupil twice in the file stays one
            zuordnung().Neu(int(neueID), wer, h, w.value(QStringLiteral("GUID")).toString());
        return true;
    });
    FTreffer.clear(); // pupils were added
    for (TDateiSchueler &d : FDateiSchueler)
        d.Treffer.clear();
    return n;
}

int TDatenaustauschImport::ImportZeugnisse(int sj, int hj)
{
    if (!TableExistsUni(FDatei, QStringLiteral("Zeugnisse")))
        return 0;
    QString sql = QStringLiteral("SELECT * FROM Zeugnisse WHERE SNAME IS NOT NULL");
    db::Params p;
    if (sj > 0) {
        sql += QStringLiteral(" AND SJ=:SJ");
        p.insert(QStringLiteral("SJ"), sj);
    }
    if (hj > 0) {
        sql += QStringLiteral(" AND HJ=:HJ");
        p.insert(QStringLiteral("HJ"), hj);
    }
    const TAustauschZeilen rows = zeilen(FGeprueft, FDatei, sql, p);
    return teil(QStringLiteral("Zeugnisse"), rows, QStringLiteral("Zeugnisse eingelesen"),
                [&](const TAustauschZeile &r) {
        const int jahr = wert(r, "SJ").toInt();
        const QString schuljahr = JahrToSchuljahr(jahr);
        const QString zeile = QStringLiteral("Zeugnis: ") + schuljahr + QLatin1Char('-') + text(r, "HJ") +
                              QLatin1Char(' ') + text(r, "SNAME") + QStringLiteral(", ") +
                              text(r, "SVORNAME") + QLatin1Char(' ') + datumText(wert(r, "SGEBDATUM"));
        const int sid = schueler(r, zeile);
        if (sid < 0)
            return false;
        zaehlen(QStringLiteral("Zeugnisse"), sid, r);
        const int snr = nummer(wert(r, "SNR"));
        db::Params w{{QStringLiteral("SchuelerID"), sid},
                     {QStringLiteral("Name"), text(r, "SNAME")},
                     {QStringLiteral("Vorname"), text(r, "SVORNAME")},
                     {QStringLiteral("Geburtsdatum"), lokal(wert(r, "SGEBDATUM"), "DATE")},
                     {QStringLiteral("Geschlecht"), text(r, "Geschlecht")},
                     {QStringLiteral("SNR"), snr},
                     {QStringLiteral("SchuelerNr"), QString::number(snr)},
                     {QStringLiteral("GUID"), text(r, "GUID")},
                     {QStringLiteral("Schuljahr"), schuljahr},
                     {QStringLiteral("SJ"), jahr},
                     {QStringLiteral("Halbjahr"), wert(r, "HJ").toInt()},
                     {QStringLiteral("Ausstellungsdatum"), lokal(wert(r, "Ausstellungsdatum"), "DATE")},
                     {QStringLiteral("Bundesland"), text(r, "Bundesland")},
                     {QStringLiteral("Schulform"), text(r, "Schulform")},
                     {QStringLiteral("Stufe"), wert(r, "Stufe").toInt()},
                     {QStringLiteral("Klasse"), text(r, "Klasse")},
                     {QStringLiteral("Abschluss"), text(r, "Abschluss")},
                     {QStringLiteral("Formular"), text(r, "Formular")},
                     {QStringLiteral("Formulartyp"), text(r, "Formulartyp")},
                     {QStringLiteral("Zeugnisdaten"), lokal(wert(r, "Zeugnisdaten"), "BLOB")}};
        // A pupil found under another name here: the card names him as the school does.
        if (const auto hier = FHier.constFind(sid); hier != FHier.constEnd()) {
            w.insert(QStringLiteral("Name"), hier->Name);
            w.insert(QStringLiteral("Vorname"), hier->Vorname);
            if (hier->Geburtsdatum.isValid())
                w.insert(QStringLiteral("Geburtsdatum"), hier->Geburtsdatum);
        }
        // Over a card here, the card's copy of who the pupil is keeps what the file leaves empty.
        db::Params ueber = w;
        for (const char *c : {"Name", "Vorname", "Geburtsdatum", "Geschlecht"})
            if (w.value(QLatin1String(c)).isNull() || w.value(QLatin1String(c)).toString().isEmpty())
                ueber.remove(QLatin1String(c));
        // The first card of that half-year, the pupil's lock and the card's, and whether
        // the card holds the file's values already, in one kept statement: a card the
        // file brings unchanged is not written. The pupil's few cards are sought by his
        // index ("+" keeps the half-year's index, half of all cards, from being chosen
        // instead). The card is held while its lock is read (on the server; SQLite's
        // write transaction holds it anyway), so a lock set on another machine
        // meanwhile is not written over.
        db::Params suche{{QStringLiteral("SID"), sid},
                         {QStringLiteral("PID"), sid},
                         {QStringLiteral("SJ"), schuljahr},
                         {QStringLiteral("HJ"), wert(r, "HJ").toInt()}};
        const QString gleich = SchulZeileHaelt(FSchule, ueber, suche);
        const std::optional<QSqlRecord> karte = FSchule.firstRow(
            QStringLiteral("SELECT ID, MLock, (SELECT MLock FROM Schueler WHERE ID=:PID), CASE WHEN ") + gleich +
                QStringLiteral(" THEN 1 ELSE 0 END FROM Zeugnisse WHERE SchuelerID=:SID AND ") +
                FSchule.dialect().equalsIgnoreCase(QStringLiteral("Schuljahr"), QStringLiteral(":SJ")) +
                QStringLiteral(" AND +Halbjahr=:HJ ORDER BY ID") +
                (FSchule.engine() == db::Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString()),
            suche);
        // A locked pupil's cards stay as they are, like a locked card.
        if (karte ? !karte->value(2).isNull() && karte->value(2).toBool() : SchuelerGesperrt(FSchule, sid))
            return uebersprungen(QStringLiteral("Schüler gesperrt"), zeile);
        const int zid = karte ? karte->value(0).toInt() : -1;
        const bool gesperrt = karte && !karte->value(1).isNull() && karte->value(1).toBool();
        if (gesperrt)
            return uebersprungen(QStringLiteral("Zeugnis gesperrt"), zeile);
        if (karte && karte->value(3).toInt() == 1) {
            if (FZeilen.aufnehmen())
                log(zeile);
            return true;
        }
        return speichern(QStringLiteral("Fehler: ") + zeile,
                         [&] { SchulZeileSchreiben(FSchule, QStringLiteral("Zeugnisse"), zid >= 0 ? ueber : w, zid); },
                         zeile);
    });
}

int TDatenaustauschImport::ImportNotensammlung()
{
    if (!TableExistsUni(FDatei, QStringLiteral("Notensammlung")))
        return 0;
    db::Params p;
    const QString bedingungen = NotenFilterSQL(Optionen.NotenFilter, p);
    const TAustauschZeilen rows =
        zeilen(FGeprueft, FDatei,
               QStringLiteral("SELECT * FROM Notensammlung") +
                   (bedingungen.isEmpty() ? QString() : QStringLiteral(" WHERE ") + bedingungen),
               p);
    // The whole file is one change: holding each pupil's row until its end would keep
    // every other machine from changing or locking those pupils for as long as the
    // file is read. Each row checks the lock before it is written instead.
    TNotensammlungRepository repo(FSchule);
    // A pupil's rows of a half-year come together: his lock and his entries of that
    // half-year are read once for them.
    struct {
        int sid = -1, sj = 0, hj = 0;
        bool gesperrt = false;
    } gruppe;
    return teil(QStringLiteral("Einzelfachnoten"), rows, QStringLiteral("Notensammlung eingelesen"),
                [&](const TAustauschZeile &r) {
        const QString zeile = QStringLiteral("Note: ") + text(r, "SNAME") + QStringLiteral(", ") +
                              text(r, "SVORNAME") + QLatin1Char(' ') + text(r, "SJ") + QLatin1Char('-') +
                              text(r, "HJ") + QLatin1Char(' ') + text(r, "FachKZ");
        const int sid = schueler(r, zeile);
        if (sid < 0)
            return false;
        zaehlen(QStringLiteral("Notensammlung"), sid, r);
        if (text(r, "FachKZ").trimmed().isEmpty())
            return uebersprungen(QStringLiteral("ohne Fach"), zeile);
        const int sj = wert(r, "SJ").toInt();
        const int hj = wert(r, "HJ").toInt();
        if (sid != gruppe.sid || sj != gruppe.sj || hj != gruppe.hj) {
            gruppe = {sid, sj, hj, SchuelerGesperrt(FSchule, sid)};
            if (!gruppe.gesperrt)
                repo.vorlesen(sid, sj, hj);
            if (NachDemLesen())
                NachDemLesen()(QStringLiteral("Notensammlung"));
        }
        // A locked pupil's entries stay as they are, his grade collection included.
        if (gruppe.gesperrt)
            return uebersprungen(QStringLiteral("Schüler gesperrt"), zeile);
        TNotenEingang e;
        e.FachName = text(r, "FachName");
        e.Note = text(r, "Note");
        e.Kurs = text(r, "Kurs");
        e.Anmerkung = text(r, "Anmerkung");
        e.Text = textWert(wert(r, "Text"));
        e.Lehrer = text(r, "Lehrer");
        for (auto [spalte, ziel] : {std::pair{"Art", &e.Art}, std::pair{"Block", &e.Block},
                                    std::pair{"Wertung", &e.Wertung}})
            if (!wert(r, spalte).isNull())
                *ziel = wert(r, spalte).toInt();
        const QDate d = AustauschDatum(wert(r, "Datum"));
        if (d.isValid())
            e.Datum = QDateTime(d, QTime(0, 0));
        // A row that brings what the entry holds as read is taken without a write:
        // what another machine saves meanwhile stays, and nothing needs saying.
        if (repo.unveraendert(sid, sj, hj, text(r, "FachKZ"), e, false)) {
            if (FZeilen.aufnehmen())
                log(zeile);
            return true;
        }
        // A lock set on another machine since his rows began holds for what is written.
        if (SchuelerGesperrt(FSchule, sid))
            return uebersprungen(QStringLiteral("Schüler gesperrt"), zeile);
        // A card sends a subject's grade and its text as two rows: both end in one entry.
        return speichern(QStringLiteral("Fehler ") + zeile,
                         [&] { repo.merge(sid, sj, hj, text(r, "FachKZ"), e, false); }, zeile);
    });
}

int TDatenaustauschImport::ImportNotenInFormulare(const QString &schuljahr, int halbjahr)
{
    if (!TableExistsUni(FDatei, QStringLiteral("Notensammlung")))
        return 0;
    const int sj = SchuljahrToJahr(schuljahr);
    const QStringList faecher = NotenFilterFaecher(Optionen.NotenFilter);
    const QString ordnung = QStringLiteral(" ORDER BY SNAME, SVORNAME, SGEBDATUM, SID, ID");
    const TAustauschZeilen rows = zeilen(FGeprueft, FDatei,
                                          QStringLiteral("SELECT rowid AS KVZeile, * FROM Notensammlung"
                                                         " WHERE SJ=:SJ AND HJ=:HJ") +
                                              ordnung,
                                          {{QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), halbjahr}});
    // The rows of one pupil go into the card together, also when the file's copies of
    // the pupil's identity differ (a card row without the birth date, say). A
    // group holds the numbers of its rows in the file, in their order, and reads
    // them when its card is filled: a whole school's grades do not stay in memory.
    struct Gruppe {
        int sid = -1;
        QString zeile;
        QList<qint64> zeilen;
    };
    QList<Gruppe> gruppen;
    QHash<int, qsizetype> gruppeJeSchueler;
    QString letzter;
    int letzteSid = -1;
    const int vorher = FUebersprungen;
    stufe(QStringLiteral("Noten in Zeugnisformulare"), rows.size());
    for (const TAustauschZeile &r : rows) {
        weiter();
        const QString zeile = QStringLiteral("Noten in Zeugnisformular: ") + text(r, "SNAME") +
                              QStringLiteral(", ") + text(r, "SVORNAME") + QLatin1Char(' ') +
                              datumText(wert(r, "SGEBDATUM"));
        // Namesakes of the file differ by their pupil row (SID), not by the card's copy.
        const QString wer = zeile + QChar(0x1F) + text(r, "SID");
        if (wer != letzter) {
            letzter = wer;
            letzteSid = schueler(r, zeile);
        }
        if (letzteSid < 0)
            continue;
        zaehlen(QStringLiteral("Notensammlung"), letzteSid, r);
        const auto bekannt = gruppeJeSchueler.constFind(letzteSid);
        if (bekannt == gruppeJeSchueler.constEnd()) {
            gruppeJeSchueler.insert(letzteSid, gruppen.size());
            gruppen.append({letzteSid, zeile, {}});
        }
        Gruppe &g = gruppen[bekannt == gruppeJeSchueler.constEnd() ? gruppen.size() - 1 : *bekannt];
        if (g.zeile.size() < zeile.size())
            g.zeile = zeile; // the line with the birth date
        g.zeilen << wert(r, "KVZeile").toLongLong();
    }
    gruppeJeSchueler.clear();
    TZeugnisRepository karten(FSchule);
    // The closing line counts the skips of the sorting above too.
    return teil(QStringLiteral("Noten in Zeugnisformulare"), gruppen,
                QStringLiteral("Notensammlung in Zeugnisformulare eingelesen "), [&](const Gruppe &g) {
        const int sid = g.sid;
        const QString &zeile = g.zeile;
        db::Rows q = FSchule.query(
            QStringLiteral(
                "SELECT z.ID, z.MLock, s.MLock FROM Zeugnisse z LEFT JOIN Schueler s ON s.ID=z.SchuelerID"
                " WHERE z.SchuelerID=:SID AND z.Schuljahr=:SJ AND z.Halbjahr=:HJ AND z.Formulartyp=:FT"
                " ORDER BY z.ID"),
            {{QStringLiteral("SID"), sid},
             {QStringLiteral("SJ"), JahrToSchuljahr(sj)},
             {QStringLiteral("HJ"), halbjahr},
             {QStringLiteral("FT"), QStringLiteral("KVZ")}});
        if (!q.next())
            return uebersprungen(QStringLiteral("kein Zeugnis"), zeile);
        const int zid = q.value(0).toInt();
        const bool gesperrt =
            (!q.value(1).isNull() && q.value(1).toBool()) || (!q.value(2).isNull() && q.value(2).toBool());
        q.finish();
        if (gesperrt)
            return uebersprungen(QStringLiteral("Zeugnis gesperrt"), zeile);
        wp::Document doc;
        QString fehler;
        const QByteArray gelesen = karten.loadDocumentData(zid);
        if (!ZeugnisDokumentLaden(doc, gelesen, &fehler)) {
            log(QStringLiteral("Fehler ") + zeile + QStringLiteral(" (") + fehler + QLatin1Char(')'));
            ++FUebersprungen;
            return false;
        }
        int eingetragen = 0;
        // The group's rows, a batch at a time, in the order read above.
        const TAustauschZeilen::Machen machen = zeilenMacher();
        for (qsizetype von = 0; von < g.zeilen.size(); von += TZeilenstrom::kStapelHoechstens) {
            db::Params p;
            QStringList namen;
            const qsizetype bis = std::min<qsizetype>(von + TZeilenstrom::kStapelHoechstens, g.zeilen.size());
            for (qsizetype i = von; i < bis; ++i) {
                namen << QStringLiteral(":Z") + QString::number(i - von);
                p.insert(QStringLiteral("Z") + QString::number(i - von), g.zeilen.at(i));
            }
            db::Rows stapel = FDatei.query(QStringLiteral("SELECT * FROM Notensammlung WHERE rowid IN (") +
                                               namen.join(QLatin1Char(',')) + QLatin1Char(')') + ordnung +
                                               QStringLiteral(", rowid"),
                                           p);
            while (stapel.next()) {
                const TAustauschZeile r = machen(stapel);
                TNotensammlungZeile z;
                z.FachKZ = text(r, "FachKZ");
                if (z.FachKZ.isEmpty() || (!faecher.isEmpty() && !faecher.contains(z.FachKZ.toUpper())))
                    continue;
                z.Note = text(r, "Note");
                z.Kurs = text(r, "Kurs");
                z.FachName = text(r, "FachName");
                z.Anmerkung = text(r, "Anmerkung");
                z.Text = textWert(wert(r, "Text"));
                if (Optionen.TextAnhaengen && !z.Text.isEmpty() && !z.FachKZ.startsWith(QLatin1String("AKTB_"))) {
                    const std::optional<QString> alt =
                        wp::fieldText(doc, QStringLiteral("Text_") + z.FachKZ + kZ);
                    if (alt)
                        z.Text = TextAnfuegen(*alt, z.Text);
                }
                // A grade whose field this card lacks (the subject under another code
                // here, say) is named, never counted as arrived.
                if (NotensammlungInDokument(doc, {z}, {}) == 0) {
                    uebersprungen(QStringLiteral("Feld fehlt im Zeugnis: ") + NotensammlungFeldname(z), zeile);
                    continue;
                }
                ++eingetragen;
            }
        }
        if (eingetragen == 0)
            return false;
        // Averages follow the grades that just arrived.
        QString durchschnitt;
        FormularDNotenSetzen(doc, SkalaDerKarte(FSchule, zid), UserSettings.DNotenAnzeige, durchschnitt);
        return speichern(
            QStringLiteral("Fehler ") + zeile,
            [&] {
                const TKartenSchreibErgebnis geschrieben = karten.schreiben(zid, gelesen, doc);
                if (!geschrieben.geschrieben())
                    throw db::Error(db::ErrorCode::General, geschrieben.Grund);
            },
            zeile);
    }, vorher);
}

namespace {

// The pupil's document of this title, type and date (none: -1); nurOhneGUID looks
// only at documents that have no GUID.
int dokumentOhneGUID(db::Connection &c, int pid, const QString &bezeichnung, const QString &typ,
                     const QVariant &datumE, bool nurOhneGUID)
{
    const QDate tag = AustauschDatum(datumE);
    for (db::Rows q = c.query(QStringLiteral("SELECT ID, DatumE, GUID FROM Dokumente WHERE PID=:P AND "
                                             "Bezeichnung=:B AND Typ=:T ORDER BY ID"),
                              {{QStringLiteral("P"), pid},
                               {QStringLiteral("B"), bezeichnung},
                               {QStringLiteral("T"), typ}});
         q.next();) {
        if (nurOhneGUID && !q.value(2).toString().trimmed().isEmpty())
            continue;
        if (AustauschDatum(q.value(1)) == tag)
            return q.value(0).toInt();
    }
    return -1;
}

} // namespace

int TDatenaustauschImport::ImportDokumente()
{
    if (!TableExistsUni(FDatei, QStringLiteral("Dokumente")))
        return 0;
    const TAustauschZeilen rows = zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM Dokumente"));
    return teil(QStringLiteral("Dokumente"), rows, QStringLiteral("Dokumentensammlung eingelesen "),
                [&](const TAustauschZeile &r) {
        const QString zeile = QStringLiteral("Dokument: ") + text(r, "SNAME") + QStringLiteral(", ") +
                              text(r, "SVORNAME") + QStringLiteral(" (") + text(r, "Bezeichnung") +
                              QLatin1Char(')');
        const int sid = schueler(r, zeile, false);
        if (sid < 0)
            return false;
        zaehlen(QStringLiteral("Dokumente"), sid, r);
        const QString guid = text(r, "GUID");
        const QVariant datumE = lokal(wert(r, "DatumE"), "DATE");
        int did = -1;
        if (!guid.isEmpty()) {
            did = FSchule
                      .scalar(QStringLiteral("SELECT ID FROM Dokumente WHERE ") +
                                  FSchule.dialect().equalsIgnoreCase(QStringLiteral("GUID"),
                                                                     QStringLiteral(":G")) +
                                  QStringLiteral(" ORDER BY ID"),
                              {{QStringLiteral("G"), guid}}, -1)
                      .toInt();
        }
        // A row without GUID (older databases, the sample school's note) is the
        // pupil's document of the same title, type and date, so a file read twice
        // adds it once; a row whose GUID is new here takes over such a document
        // that has no GUID yet.
        if (did < 0)
            did = dokumentOhneGUID(FSchule, sid, text(r, "Bezeichnung"), text(r, "Typ"), datumE, !guid.isEmpty());
        db::Params w{{QStringLiteral("PID"), sid},
                     {QStringLiteral("Status"), wert(r, "Status").toInt()},
                     {QStringLiteral("DatumE"), datumE},
                     {QStringLiteral("DatumB"), lokal(wert(r, "DatumB"), "DATE")},
                     {QStringLiteral("DatumV"), lokal(wert(r, "DatumV"), "DATE")},
                     {QStringLiteral("Bezeichnung"), text(r, "Bezeichnung")},
                     {QStringLiteral("Kategorie"), text(r, "Kategorie")},
                     {QStringLiteral("Typ"), text(r, "Typ")},
                     {QStringLiteral("Bearbeiter"), text(r, "Bearbeiter")},
                     {QStringLiteral("Daten"), lokal(wert(r, "Daten"), "BLOB")}};
        if (!guid.isEmpty())
            w.insert(QStringLiteral("GUID"), guid);
        else if (did < 0)
            w.insert(QStringLiteral("GUID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        // A note's text and a document's remark and editor; files of older
        // versions lack these columns and leave what is here as it is.
        static const TDateiSpalte bemerkung[] = {{"Bemerkung", "TEXT"}, {"Ersteller", "TEXT"}};
        spaltenWerte(w, r, bemerkung, true);
        if (did < 0)
            return speichern(QStringLiteral("Fehler ") + zeile,
                             [&] { SchulZeileSchreiben(FSchule, QStringLiteral("Dokumente"), w, -1); }, zeile);
        // The document as found: the file's values go over these, and only where
        // they differ, so that a note another machine saves meanwhile is not
        // written over.
        db::Params hier;
        const std::optional<QSqlRecord> alt =
            FSchule.firstRow(QStringLiteral("SELECT * FROM Dokumente WHERE ID=:ID"), {{QStringLiteral("ID"), did}});
        if (alt)
            for (auto it = w.cbegin(); it != w.cend(); ++it)
                hier.insert(it.key(), alt->value(it.key()));
        if (NachDemLesen())
            NachDemLesen()(QStringLiteral("Dokumente"));
        if (!alt)
            return uebersprungen(anderswoNichtGeschrieben({TSatzSchreiben::Fehlt, {}, {}}), zeile);
        return ueberGelesen(QStringLiteral("Dokumente"), did, hier, w, zeile);
    });
}

namespace {

// Who a row of the file's absences is about: the pupil its SID names, whatever
// copy of his name the row carries; a row without SID by that copy.
QString dateiSchuelerText(const QVariant &name, const QVariant &vorname, const QVariant &gebdatum, const QVariant &sid)
{
    if (!sid.isNull())
        return QLatin1Char('#') + sid.toString();
    return name.toString() + QChar(0x1F) + vorname.toString() + QChar(0x1F) + gebdatum.toString();
}

// The file's absence rows in one stream, in the order that puts a pupil's rows
// together, a pupil at a time: his rows are held while they are taken, and his
// rows of each day are counted from them before the first is taken. Only his
// rows are held, whatever the size of the file (the check before the first row
// bounds them). While the rows are walked the file takes no other statement.
class TDateiFehlzeiten {
public:
    TDateiFehlzeiten(db::Connection &datei, const QString &sql, qsizetype anzahl, qint64 hoechstens)
        : FDatei(datei), FSql(sql), FAnzahl(anzahl), FHoechstens(hoechstens)
    {
    }
    qsizetype size() const { return FAnzahl; }
    // How many rows of the file name the current pupil on this day.
    int anzahl(const QDate &tag) const { return FAmTag.value(tag); }

    struct Ende {};
    class iterator {
    public:
        explicit iterator(TDateiFehlzeiten *z) : FZ(z) {}
        const TAustauschZeile &operator*() const { return FZ->FZeilen.at(FZ->FAn); }
        iterator &operator++()
        {
            if (++FZ->FAn >= FZ->FZeilen.size())
                FZ->schuelerLesen();
            return *this;
        }
        bool operator!=(Ende) const { return FZ->FAn < FZ->FZeilen.size(); }

    private:
        TDateiFehlzeiten *FZ;
    };
    // A walk reads the rows once: begin() starts it.
    iterator begin() const
    {
        auto *z = const_cast<TDateiFehlzeiten *>(this);
        z->FStrom.emplace(FDatei.stream(FSql));
        z->FVorrat.reset();
        z->schuelerLesen();
        return iterator(z);
    }
    Ende end() const { return {}; }

private:
    // The next pupil's rows, and his days counted.
    void schuelerLesen()
    {
        FZeilen.clear();
        FAmTag.clear();
        FAn = 0;
        QString wer;
        for (;;) {
            if (!FVorrat) {
                if (!FStrom || !FStrom->next())
                    break;
                FVorrat = zeile();
            }
            const QString dieser = dateiSchuelerText(FVorrat->wert("SNAME"), FVorrat->wert("SVORNAME"),
                                                     FVorrat->wert("SGEBDATUM"), FVorrat->wert("SID"));
            if (!FZeilen.isEmpty() && dieser != wer)
                break; // the next pupil's first row waits
            wer = dieser;
            if (FZeilen.size() >= FHoechstens)
                throw db::Error(db::ErrorCode::General,
                                QStringLiteral("Der Teil „Fehlzeiten“ der Datei enthält für einen Schüler mehr als %1 "
                                               "Zeilen; die Daten der Schule bleiben unverändert.")
                                    .arg(QLocale(QLocale::German, QLocale::Germany).toString(FHoechstens)));
            ++FAmTag[AustauschDatum(FVorrat->wert("Datum"))];
            FZeilen.append(std::move(*FVorrat));
            FVorrat.reset();
        }
        if (FZeilen.isEmpty())
            FStrom.reset();
    }
    TAustauschZeile zeile()
    {
        if (!FSpalten) {
            QSqlRecord namen = FStrom->record();
            namen.clearValues();
            FSpalten = std::make_shared<const TAustauschZeile::Spalten>(namen);
        }
        QVariantList werte;
        const int n = FStrom->record().count();
        werte.reserve(n);
        for (int i = 0; i < n; ++i)
            werte << FStrom->value(i);
        return TAustauschZeile(FSpalten, std::move(werte));
    }

    db::Connection &FDatei;
    QString FSql;
    qsizetype FAnzahl;
    qint64 FHoechstens;
    std::optional<db::Cursor> FStrom;
    std::shared_ptr<const TAustauschZeile::Spalten> FSpalten;
    std::optional<TAustauschZeile> FVorrat; // read, the next pupil's first row
    QList<TAustauschZeile> FZeilen;         // the current pupil's rows
    qsizetype FAn = 0;
    QHash<QDate, int> FAmTag;
};

} // namespace

int TDatenaustauschImport::ImportFehlzeiten()
{
    if (!TableExistsUni(FDatei, QStringLiteral("Fehlzeiten")))
        return 0;
    // A pupil's rows come together, so that only his entries, here and in the
    // file, are held at a time, whatever the size of the school. A column a file
    // of another program lacks orders nothing and names no one.
    QStringList ordnung;
    for (const char *c : {"SID", "SNAME", "SVORNAME", "SGEBDATUM", "ID"})
        if (FDatei.columnExists(QStringLiteral("Fehlzeiten"), QLatin1String(c)))
            ordnung << QLatin1String(c);
    const QString reihe = QStringLiteral(" ORDER BY ") + ordnung.join(QStringLiteral(", "));
    pruefen(FGeprueft, FDatei, QStringLiteral("Fehlzeiten"));
    // What the rows need of the file besides themselves is read before they stream.
    dateiSchuelerLesen();
    eigeneDatei();
    const TDateiFehlzeiten rows(FDatei, QStringLiteral("SELECT * FROM Fehlzeiten") + reihe,
                                FDatei.scalar(QStringLiteral("SELECT COUNT(*) FROM Fehlzeiten"), {}, 0).toLongLong(),
                                hoechstJeSchueler(QStringLiteral("Fehlzeiten")));
    const TDateiFehlzeiten &inDateiAmTag = rows;
    static const char *const zahlen[] = {"FTG_E", "FTG_UE", "FST_E", "FST_UE", "VSP_E", "VSP_UE"};
    // A pupil may have several entries on one day (a missed day and a late
    // arrival): an entry is here already only when a row of that pupil and day
    // holds the same counts and reason. Each row here stands for one row of the
    // file, so two equal rows of the file stay two and a second read adds none.
    struct Eintrag {
        qint64 ID;
        db::Params Werte;
    };
    int aktuell = -1;                          // the pupil whose entries the two lists hold
    QHash<QString, QList<Eintrag>> vorhanden; // his day -> rows not yet matched
    QHash<QString, int> hierAmTag;             // his day -> rows here before the read
    QSet<int> gelesen;                         // pupils whose entries were read before
    // Rows of this read have higher IDs: a pupil the file names again further on
    // (under a second pupil row, say) is matched against his entries as they
    // stood before the read, not against the rows it just added.
    const qint64 vorDemLesen = FSchule.scalar(QStringLiteral("SELECT MAX(ID) FROM Fehlzeiten"), {}, 0).toLongLong();
    // An entry corrected on the other machine (excused -> unexcused, a reason
    // added) differs from the one here. Where the file and the school each hold
    // exactly one row for the pupil and day, of one kind, the file's replaces the school's;
    // where several stand, which one was corrected cannot be told: the row is
    // added and the log names pupil and day.
    // The day of a stored row as the day of the file's row is written to the
    // database ("yyyy-MM-dd"); a time of day other than midnight is another day.
    const auto gespeicherterTag = [](const QVariant &v) {
        if (v.isNull())
            return QString();
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().time() == QTime(0, 0) ? v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"))
                                                         : v.toString();
        return v.toString();
    };
    const auto gleich = [](const db::Params &a, const db::Params &b) {
        for (const char *c : zahlen)
            if (!qFuzzyCompare(1.0 + a.value(QLatin1String(c)).toDouble(), 1.0 + b.value(QLatin1String(c)).toDouble()))
                return false;
        for (const char *c : {"Grund_K", "Grund_T"})
            if (a.value(QLatin1String(c)).toString().trimmed() != b.value(QLatin1String(c)).toString().trimmed())
                return false;
        return true;
    };
    // The kind of an entry: a missed day, missed lessons, a late arrival (or
    // several). A correction changes excused or unexcused, the count or the
    // reason, never the kind: an entry of another kind is another fact.
    const auto art = [](const db::Params &p) {
        int a = 0;
        for (int i = 0; i < 3; ++i)
            if (p.value(QLatin1String(zahlen[2 * i])).toDouble() != 0 ||
                p.value(QLatin1String(zahlen[2 * i + 1])).toDouble() != 0)
                a |= 1 << i;
        return a;
    };
    int schonDa = 0;
    const int n = teil(QStringLiteral("Fehlzeiten"), rows, QStringLiteral("Fehlzeiten eingelesen"),
                       [&](const TAustauschZeile &r) {
        const QDate tag = AustauschDatum(wert(r, "Datum"));
        const QString zeile = QStringLiteral("Fehlzeit: ") + text(r, "SNAME") + QStringLiteral(", ") +
                              text(r, "SVORNAME") + QLatin1Char(' ') + datumText(wert(r, "Datum"));
        const int sid = schueler(r, zeile, false, false);
        if (sid < 0)
            return false;
        zaehlen(QStringLiteral("Fehlzeiten"), sid, r);
        if (!tag.isValid())
            return uebersprungen(QStringLiteral("ohne Datum"), zeile);
        db::Params w{{QStringLiteral("SchuelerID"), sid},
                     {QStringLiteral("Datum"), tag},
                     {QStringLiteral("Grund_K"), text(r, "Grund_K")},
                     {QStringLiteral("Grund_T"), text(r, "Grund_T")}};
        // Counts arrive as they were written, half days included.
        for (const char *c : zahlen)
            w.insert(QLatin1String(c), lokal(wert(r, c), "FLOAT"));
        // The pupil's entries are read at his first row, before any row of this
        // file is added for him; only his are held.
        if (sid != aktuell) {
            aktuell = sid;
            vorhanden.clear();
            hierAmTag.clear();
            db::Params p{{QStringLiteral("SID"), sid}};
            QString nochmals;
            if (gelesen.contains(sid)) {
                nochmals = QStringLiteral(" AND ID<=:Bis");
                p.insert(QStringLiteral("Bis"), vorDemLesen);
            }
            gelesen.insert(sid);
            db::Rows q = FSchule.query(
                QStringLiteral("SELECT ID, Datum, FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, VSP_UE, Grund_K, Grund_T"
                               " FROM Fehlzeiten WHERE SchuelerID=:SID") +
                    nochmals + QStringLiteral(" ORDER BY ID"),
                p);
            while (q.next()) {
                const QSqlRecord h = q.record();
                ++hierAmTag[gespeicherterTag(h.value(1))];
                vorhanden[gespeicherterTag(h.value(1))].append(
                    {h.value(0).toLongLong(),
                     SpaltenNachNamen(h, {QStringLiteral("FTG_E"), QStringLiteral("FTG_UE"), QStringLiteral("FST_E"),
                                          QStringLiteral("FST_UE"), QStringLiteral("VSP_E"), QStringLiteral("VSP_UE"),
                                          QStringLiteral("Grund_K"), QStringLiteral("Grund_T")})});
            }
            if (NachDemLesen())
                NachDemLesen()(QStringLiteral("Fehlzeiten"));
        }
        // Only rows not yet matched are held.
        const QString amTag = tag.toString(QStringLiteral("yyyy-MM-dd"));
        auto it = vorhanden.find(amTag);
        for (qsizetype i = 0; it != vorhanden.end() && i < it->size(); ++i) {
            if (gleich(it->at(i).Werte, w)) {
                it->removeAt(i);
                if (it->isEmpty())
                    vorhanden.erase(it);
                ++schonDa;
                return false;
            }
        }
        const int hier = hierAmTag.value(amTag);
        const bool einer = hier == 1 && it != vorhanden.end() && it->size() == 1 && inDateiAmTag.anzahl(tag) == 1;
        if (einer && art(it->first().Werte) == art(w)) {
            const Eintrag alt = it->first();
            it->clear();
            // Over the entry as read only: one corrected or deleted on another
            // machine meanwhile holds, and the day gets no second entry.
            TZeileErsetzt e = TZeileErsetzt::Ersetzt;
            if (!speichern(QStringLiteral("Fehler ") + zeile,
                           [&] { e = SchulZeileErsetzen(FSchule, QStringLiteral("Fehlzeiten"), alt.ID, alt.Werte, w); }))
                return false;
            if (e != TZeileErsetzt::Ersetzt)
                return uebersprungen(anderswoNichtGeschrieben({e == TZeileErsetzt::Geaendert ? TSatzSchreiben::Geaendert
                                                                                             : TSatzSchreiben::Fehlt,
                                                               {},
                                                               {}}),
                                     zeile);
            if (FZeilen.aufnehmen())
                log(zeile + QStringLiteral(" – geänderter Eintrag ersetzt den bisherigen dieses Tages"));
            return true;
        }
        if (einer)
            log(zeile + QStringLiteral(" – an diesem Tag steht ein Eintrag anderer Art: als weiterer Eintrag "
                                       "eingelesen, bitte prüfen"));
        else if (hier > 0)
            log(zeile + QStringLiteral(" – mehrere Fehlzeiten an diesem Tag, keine gleich: als weiterer Eintrag "
                                       "eingelesen, bitte prüfen"));
        return speichern(QStringLiteral("Fehler ") + zeile,
                         [&] { SchulZeileSchreiben(FSchule, QStringLiteral("Fehlzeiten"), w, -1); });
    });
    if (schonDa > 0)
        log(QStringLiteral("  bereits vorhanden (") + QString::number(schonDa) + QLatin1Char(')'));
    return n;
}

namespace {

// The values of a row in the columns of a part, each as its local kind; a column
// the file lacks is left out. leerBleibt: an empty value stays empty (a setting
// without a value is not a zero), else it is the kind's empty value.
db::Params alsWerte(std::span<const TDateiSpalte> spalten, bool leerBleibt,
                    const std::function<std::optional<QVariant>(const char *)> &wert)
{
    db::Params w;
    for (const TDateiSpalte &s : spalten)
        if (const std::optional<QVariant> v = wert(s.datei))
            w.insert(QLatin1String(s.lokal ? s.lokal : s.datei), leerBleibt && v->isNull() ? QVariant() : lokal(*v, s.typ));
    return w;
}

db::Params alsWerte(const TAustauschZeile &r, std::span<const TDateiSpalte> spalten, bool leerBleibt)
{
    return alsWerte(spalten, leerBleibt,
                    [&](const char *s) { return r.hat(s) ? std::optional<QVariant>(r.wert(s)) : std::nullopt; });
}

// The school's rows that a part of the file replaces, as read before the first of
// them is written. Each row of the file goes over the school's row of its key
// through the guarded record write: what another machine saved or deleted
// meanwhile is not overwritten or brought back, and is named.
class TGelesen {
public:
    // schluessel: a row's key, none for a row the part leaves alone.
    TGelesen(db::Connection &c, const QString &tabelle, std::span<const TDateiSpalte> spalten, bool leerBleibt,
             const std::function<std::optional<QString>(const QSqlRecord &)> &schluessel)
        : FC(c), FTabelle(tabelle), FSpalten(spalten), FLeerBleibt(leerBleibt)
    {
        for (db::Rows q = c.query(QStringLiteral("SELECT * FROM ") + tabelle + QStringLiteral(" ORDER BY ID")); q.next();) {
            const QSqlRecord z = q.record();
            const std::optional<QString> k = schluessel(z);
            if (!k)
                continue;
            Zeile g;
            g.id = z.value(QStringLiteral("ID")).toInt();
            g.werte = alsWerte(spalten, leerBleibt, [&](const char *s) {
                const int i = z.indexOf(QLatin1String(s));
                return i < 0 ? std::nullopt : std::optional<QVariant>(z.value(i));
            });
            for (auto it = g.werte.cbegin(); it != g.werte.cend(); ++it)
                g.roh.insert(it.key(), z.value(it.key()));
            FZeilen[*k].append(g);
        }
    }
    struct Ergebnis {
        bool geschrieben = false;
        QString grund; // why not, for the log
    };
    // The file's row w of key k: over the next school row of that key, or new.
    Ergebnis schreiben(const QString &k, const db::Params &w)
    {
        QList<Zeile> &hier = FZeilen[k];
        const qsizetype i = FGenommen[k]++;
        if (i >= hier.size()) {
            db::Params neu = w;
            for (auto it = neu.begin(); it != neu.end();)
                it = it->isNull() ? neu.erase(it) : std::next(it);
            SchulZeileSchreiben(FC, FTabelle, neu, -1);
            return {true, {}};
        }
        const Zeile &g = hier.at(i);
        const TSatzErgebnis e = SatzSchreiben(FC, FTabelle, g.id, g.roh, GeaenderteWerte(g.werte, w));
        if (e.geschrieben())
            return {true, {}};
        return {false, anderswoNichtGeschrieben(e)};
    }
    // The school's rows no row of the file took: deleted, those only. Returns how many.
    int rest()
    {
        int n = 0;
        for (auto it = FZeilen.cbegin(); it != FZeilen.cend(); ++it)
            for (qsizetype i = FGenommen.value(it.key()); i < it->size(); ++i)
                n += FC.exec(QStringLiteral("DELETE FROM ") + FTabelle + QStringLiteral(" WHERE ID=:ID"),
                             {{QStringLiteral("ID"), it->at(i).id}});
        return n;
    }

private:
    struct Zeile {
        int id = 0;
        db::Params werte, roh;
    };
    db::Connection &FC;
    QString FTabelle;
    std::span<const TDateiSpalte> FSpalten;
    bool FLeerBleibt;
    QHash<QString, QList<Zeile>> FZeilen;
    QHash<QString, qsizetype> FGenommen;
};

} // namespace

std::function<void(const QString &tabelle)> &TDatenaustauschImport::NachDemLesen()
{
    static std::function<void(const QString &)> nachDemLesen;
    return nachDemLesen;
}

int TDatenaustauschImport::ImportEinstellungenUndFaecher()
{
    if (!TableExistsUni(FDatei, QStringLiteral("Einstellungen")))
        return 0;
    const db::Params kat{{QStringLiteral("KDatei"), QStringLiteral("DATEI")},
                         {QStringLiteral("KProgramm"), QStringLiteral("PROGRAMM")},
                         {QStringLiteral("KProtokoll"), QStringLiteral("PROTOKOLL")}};
    const TAustauschZeilen rows = zeilen(
        FGeprueft, FDatei,
        QStringLiteral(
            "SELECT * FROM Einstellungen WHERE NOT UPPER(Kategorie) IN (:KDatei, :KProgramm, :KProtokoll)"
            ""),
        kat);
    const bool mitFaechern = TableExistsUni(FDatei, QStringLiteral("Faecher"));
    const TAustauschZeilen faecher =
        mitFaechern ? zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM Faecher")) : TAustauschZeilen();

    // Settings and subjects are replaced together or not at all. The file's
    // settings replace the school's of the same category and key; a key the
    // file lacks stays as the school has it, and a file without settings or
    // without subjects replaces nothing of them.
    auto leer = [&](const QString &teil, const QString &logZeile) {
        log(logZeile);
        FFehlerTeile << teil + QStringLiteral(" (leer in der Datei, nichts ersetzt)");
    };
    if (rows.isEmpty())
        leer(QStringLiteral("Einstellungen"), QStringLiteral("Einstellungen: Die Datei enthält keine Einstellungen - "
                                                             "die Einstellungen der Schule bleiben unverändert."));
    const bool ersetztFaecher = mitFaechern && !faecher.isEmpty();
    if (mitFaechern && !ersetztFaecher)
        leer(QStringLiteral("Fächerliste"), QStringLiteral("Fächerliste: Die Datei enthält keine Fächer - die "
                                                           "Fächerliste der Schule bleibt unverändert."));
    TTeilAenderung tr(FSchule);
    const int vorher = FUebersprungen;
    // A row refused for another machine's save counts as skipped, and the log says why.
    const auto gelesenSchreiben = [&](TGelesen &hier, const QString &k, const db::Params &w, const QString &zeile) {
        TGelesen::Ergebnis e;
        if (!speichern(QStringLiteral("Fehler ") + zeile, [&] { e = hier.schreiben(k, w); }))
            return false;
        return e.geschrieben || uebersprungen(e.grund, zeile);
    };
    const auto entfernt = [&](TGelesen &hier, const QString &was) {
        if (const int weg = hier.rest())
            log(QStringLiteral("  ") + was + QStringLiteral(" der Schule, die die Datei nicht enthält, gelöscht (") +
                QString::number(weg) + QLatin1Char(')'));
    };
    static const TDateiSpalte einstellung[] = {
        {"ParentID", "INTEGER"}, {"Nr", "INTEGER"},    {"Kategorie", "TEXT"},    {"Name", "TEXT"},
        {"TYP", "INTEGER"},      {"POS", "INTEGER"},   {"Statistik", "INTEGER"}, {"Aktiv", "BOOLEAN"},
        {"Standard", "BOOLEAN"}, {"Feldname", "TEXT"}, {"VS", "TEXT"},           {"VI", "INTEGER"},
        {"VB", "BOOLEAN"},       {"VF", "FLOAT"},      {"VD", "DATE"},           {"VT", "TIME"},
        {"VDT", "TIMESTAMP"},    {"VTXT", "TEXT"},     {"VBLB", "BLOB"}};
    // A setting is the school's row of the same category and name; an entry that
    // repeats them (a selection list's) the next such row.
    const auto einstellungName = [](const QString &kategorie, const QString &name) {
        return kategorie + QChar(0x1F) + name;
    };
    QSet<QString> schluessel;
    for (const TAustauschZeile &r : rows)
        schluessel.insert(einstellungName(text(r, "Kategorie"), text(r, "Name")));
    TGelesen hier(FSchule, QStringLiteral("Einstellungen"), einstellung, true,
                  [&](const QSqlRecord &z) -> std::optional<QString> {
        const QString k = einstellungName(z.value(QStringLiteral("Kategorie")).toString(),
                                          z.value(QStringLiteral("Name")).toString());
        return schluessel.contains(k) ? std::optional<QString>(k) : std::nullopt;
    });
    schluessel.clear();
    if (NachDemLesen())
        NachDemLesen()(QStringLiteral("Einstellungen"));
    int n = 0;
    stufe(QStringLiteral("Schuldaten und Einstellungen"), rows.size());
    for (const TAustauschZeile &r : rows) {
        weiter();
        const QString zeile = QStringLiteral("Einstellung: ") + text(r, "Name");
        if (gelesenSchreiben(hier, einstellungName(text(r, "Kategorie"), text(r, "Name")),
                             alsWerte(r, einstellung, true), zeile))
            ++n;
    }
    entfernt(hier, QStringLiteral("Weitere Einträge derselben Einstellung"));
    int nf = 0;
    const int vorherFaecher = FUebersprungen;
    if (ersetztFaecher) {
        static const TDateiSpalte fach[] = {{"Name", "TEXT"},
                                      {"Bezeichnung", "TEXT"},
                                      {"Bemerkung", "TEXT"},
                                      {"Auswahldaten", "TEXT"},
                                      {"Gruppe", "TEXT"},
                                      {"Feldart", "INTEGER"},
                                      {"MTextfeld", "BOOLEAN"},
                                      {"MNotenfeld", "BOOLEAN"},
                                      {"MAnkreuzfeld", "BOOLEAN"},
                                      {"MEpochalfach", "BOOLEAN"},
                                      {"MKurse", "BOOLEAN"},
                                      {"Kursbezeichnungen", "TEXT"},
                                      {"Wertung", "INTEGER"},
                                      {"Block", "INTEGER"},
                                      {"Art", "INTEGER"},
                                      {"Stufen", "INTEGER"},
                                      {"Datenfeld", "TEXT"},
                                      {"Textbausteinkategorie", "TEXT"},
                                      {"Aktiv", "BOOLEAN"},
                                      {"POS", "INTEGER"}};
        // The file's list replaces the school's: a subject of the same code is
        // changed where the file differs, one the file lacks goes, a new one comes.
        TGelesen faecherHier(FSchule, QStringLiteral("Faecher"), fach, false, [](const QSqlRecord &z) {
            return std::optional<QString>(z.value(QStringLiteral("Name")).toString());
        });
        if (NachDemLesen())
            NachDemLesen()(QStringLiteral("Faecher"));
        stufe(QStringLiteral("Fächer"), faecher.size());
        for (const TAustauschZeile &r : faecher) {
            weiter();
            if (gelesenSchreiben(faecherHier, text(r, "Name"), alsWerte(r, fach, false),
                                 QStringLiteral("Fach: ") + text(r, "Name")))
                ++nf;
        }
        entfernt(faecherHier, QStringLiteral("Fächer"));
    }
    tr.commit();
    if (FSchule.transactionDepth() == 0) // alone; inside a read once the read is kept
        schuldatenNeuLaden();
    const int uebersprungenFaecher = FUebersprungen - vorherFaecher;
    FUebersprungen -= uebersprungenFaecher;
    schluss(QStringLiteral("Einstellungen und Schuldaten eingelesen"), n, vorher);
    FUebersprungen += uebersprungenFaecher;
    if (ersetztFaecher)
        schluss(QStringLiteral("Fächerliste eingelesen"), nf, vorherFaecher);
    return n + nf;
}

int TDatenaustauschImport::ImportFormulare()
{
    if (!TableExistsUni(FDatei, QStringLiteral("Formulare")) || FFormularOrdner.isEmpty())
        return 0;
    QDir().mkpath(FFormularOrdner);
    const TAustauschZeilen rows =
        zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM Formulare WHERE Kategorie=:Kategorie"),
               {{QStringLiteral("Kategorie"), QStringLiteral("Eigene Zeugnisformulare")}});
    vorabLesen(rows);
    const int vorher = FUebersprungen;
    int n = 0;
    stufe(QStringLiteral("Eigene Zeugnisformulare"), rows.size());
    for (const TAustauschZeile &r : rows) {
        weiter();
        const QString name = text(r, "Name");
        // Only a bare template name: a name from the file must not reach another folder.
        const QString pfad = IstAustauschVorlage(name) ? SafeFilePath(FFormularOrdner, name) : QString();
        if (pfad.isEmpty()) {
            uebersprungen(QStringLiteral("kein Formularname"), QStringLiteral("Formular: ") + name);
            continue;
        }
        os::PrivateFile f(pfad);
        if (f.open(QIODevice::WriteOnly) && f.write(wert(r, "Formular").toByteArray()) >= 0 && f.commit()) {
            ++n;
            log(QStringLiteral("Formular: ") + name);
        } else {
            log(QStringLiteral("Fehler Formular ") + name);
            ++FUebersprungen;
        }
    }
    schluss(QStringLiteral("Eigene Zeugnisformulare eingelesen"), n, vorher);
    return n;
}

int TDatenaustauschImport::ImportTextbausteine()
{
    if (!TableExistsUni(FDatei, QStringLiteral("TB")))
        return 0;
    if (!gTextbausteine)
        throw db::Error(db::ErrorCode::General,
                        QStringLiteral("Die Textbausteinsammlung ist nicht geöffnet."));
    const TAustauschZeilen rows = zeilen(FGeprueft, FDatei, QStringLiteral("SELECT * FROM TB"));
    vorabLesen(rows);
    return teil(QStringLiteral("Textbausteine"), rows, QStringLiteral("Textbausteinsammlung eingelesen"),
                [&](const TAustauschZeile &r) {
        const QString kz = text(r, "KZ");
        bool uebernommen = true;
        if (!speichern(QStringLiteral("Fehler Textbaustein ") + kz, [&] {
                uebernommen = gTextbausteine->AddTBString(kz, text(r, "Text"), text(r, "Fachbereich"),
                                                          wert(r, "Wertung").toInt());
            }))
            return false;
        // A module another machine changed after it was read here stays as it is there.
        if (!uebernommen) {
            log(QStringLiteral("Am anderen Arbeitsplatz geändert, nicht übernommen: ") +
                gTextbausteine->NichtUebernommen.constLast());
            ++FUebersprungen;
        }
        return uebernommen;
    });
}
