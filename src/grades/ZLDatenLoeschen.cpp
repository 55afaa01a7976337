#include "grades/ZLDatenLoeschen.h"

#include "core/DataRecords.h"
#include "platform/db/Connection.h"

namespace {

const QString kMarkiert = QStringLiteral("<M>");
const QString kAbgaenger = QStringLiteral("<AB>");
const QString kProtokoll = QStringLiteral("PROTOKOLL");

const char *const kFaecherSpalten[] = {"Fremdsprachen", "WPF", "WF", "AG", "FU", "Religionsunterricht",
                                       "KursDE", "KursMA", "KursFS1", "KursFS2", "KursNW", "Ganztagsangebote"};
const char *const kEBSpalten[] = {"Anrede", "Name", "Vorname", "Strasse", "Ort",
                                  "Telefon", "Fax", "EMail", "Konferenz", "Kategorie"};

int anzahl(db::Connection &c, const QString &sql, const db::Params &p = {})
{
    return c.scalar(sql, p).toInt();
}

QList<int> ids(db::Connection &c, const QString &sql, const db::Params &p)
{
    db::Rows q = c.query(sql, p);
    QList<int> list;
    while (q.next())
        list << q.value(0).toInt();
    return list;
}

// Runs a change and its log line in one transaction.
template <class F> int mitProtokoll(db::Connection &c, const QString &text, F aenderung)
{
    db::Transaction tx(c);
    const int n = aenderung();
    LoeschProtokoll(c, text);
    tx.commit();
    return n;
}

// Deletes the pupils a question counted with everything that belongs to them, each
// only while the condition it counted them by still holds for him and he is not locked.
TSchuelerLoeschung schuelerLoeschen(db::Connection &c, const QList<int> &gefragt, const TSQLCondition &auswahl,
                                    const QString &text, const std::function<void(int, int)> &progress)
{
    TSchuelerLoeschung l;
    mitProtokoll(c, text, [&] {
        l = SchuelerLoeschenFreie(c, gefragt, auswahl, progress);
        return l.Geloescht;
    });
    return l;
}

struct TBedingung {
    QString sql;
    db::Params p;
};

TBedingung zeugnisseKlasse(const QString &schuljahr, int halbjahr, const QString &klasse)
{
    TBedingung b{QStringLiteral("Schuljahr = :Schuljahr AND Halbjahr = :Halbjahr"),
                 {{QStringLiteral("Schuljahr"), schuljahr}, {QStringLiteral("Halbjahr"), halbjahr}}};
    if (klasse == kMarkiert) {
        b.sql += QStringLiteral(" AND COALESCE(M, 0) <> 0");
    } else if (klasse != LoeschAlle) {
        b.sql += QStringLiteral(" AND Klasse = :Klasse");
        b.p.insert(QStringLiteral("Klasse"), klasse);
    }
    return b;
}

TBedingung notensammlung(int sj, int hj, const QString &fachKZ)
{
    TBedingung b{QStringLiteral("SJ = :SJ AND HJ = :HJ"), {{QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}}};
    if (!fachKZ.isEmpty()) {
        b.sql += QStringLiteral(" AND FachKZ = :FachKZ");
        b.p.insert(QStringLiteral("FachKZ"), fachKZ);
    }
    return b;
}

// Whole days: from the start of von up to (not including) the day after bis.
TBedingung zeitraum(const QString &spalte, const QDate &von, const QDate &bis)
{
    return {spalte + QStringLiteral(" >= :ADatum AND ") + spalte + QStringLiteral(" < :EDatum"),
            {{QStringLiteral("ADatum"), von}, {QStringLiteral("EDatum"), bis.addDays(1)}}};
}

QString spaltenNull(const QStringList &spalten, const QString &zuweisung)
{
    QStringList teile;
    for (const QString &s : spalten)
        teile << s + zuweisung;
    return teile.join(QStringLiteral(", "));
}

QStringList faecherSpalten()
{
    QStringList s;
    for (const char *n : kFaecherSpalten)
        s << QLatin1String(n);
    return s;
}

QStringList ebSpalten()
{
    QStringList s;
    for (const char *eb : {"EB1", "EB2"})
        for (const char *n : kEBSpalten)
            s << QLatin1String(eb) + QLatin1String(n);
    return s;
}

// Pupils with a value in any of the columns.
int mitWert(db::Connection &c, const QStringList &spalten)
{
    return anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE ") +
                         spaltenNull(spalten, QStringLiteral(" IS NOT NULL")).replace(QStringLiteral(", "),
                                                                                       QStringLiteral(" OR ")));
}

} // namespace

QString LoeschProtokoll(db::Connection &c, const QString &text, const QDateTime &zeit)
{
    const QString basis = zeit.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString key = basis;
    for (int n = 2; anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Einstellungen WHERE Kategorie = :K AND Name = :N"),
                           {{QStringLiteral("K"), kProtokoll}, {QStringLiteral("N"), key}}) > 0;
         ++n)
        key = basis + QStringLiteral(" #") + QString::number(n);
    c.exec(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES (:K, :N, 0, :VS)"),
           {{QStringLiteral("K"), kProtokoll}, {QStringLiteral("N"), key}, {QStringLiteral("VS"), text.left(250)}});
    return key;
}

int LoeschenZeugnis(db::Connection &c, int zid, const QString &schuelerName)
{
    return mitProtokoll(c, QStringLiteral("Löschen - Zeugnis ") + schuelerName, [&] {
        return c.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID = :ZID"), {{QStringLiteral("ZID"), zid}});
    });
}

int ZaehlenZeugnisseKlasse(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse)
{
    const TBedingung b = zeugnisseKlasse(schuljahr, halbjahr, klasse);
    return anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE ") + b.sql, b.p);
}

int LoeschenZeugnisseKlasse(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse)
{
    const TBedingung b = zeugnisseKlasse(schuljahr, halbjahr, klasse);
    return mitProtokoll(c, QStringLiteral("Löschen - Alle Zeugnisse ") + klasse,
                        [&] { return c.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ") + b.sql, b.p); });
}

int ZaehlenNotensammlung(db::Connection &c, int sj, int hj, const QString &fachKZ)
{
    const TBedingung b = notensammlung(sj, hj, fachKZ);
    return anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Notensammlung WHERE ") + b.sql, b.p);
}

int LoeschenNotensammlung(db::Connection &c, int sj, int hj, const QString &fachKZ)
{
    const TBedingung b = notensammlung(sj, hj, fachKZ);
    return mitProtokoll(c, QStringLiteral("Löschen - Notensammlung ") + fachKZ,
                        [&] { return c.exec(QStringLiteral("DELETE FROM Notensammlung WHERE ") + b.sql, b.p); });
}

QStringList NotensammlungFaecher(db::Connection &c, int sj, int hj)
{
    db::Rows q = c.query(QStringLiteral("SELECT FachKZ FROM Notensammlung WHERE SJ = :SJ AND HJ = :HJ "
                                         "GROUP BY FachKZ ORDER BY FachKZ"),
                          {{QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}});
    QStringList list;
    while (q.next())
        list << q.value(0).toString();
    return list;
}

int ZaehlenZeugnisseSchueler(db::Connection &c, int sid)
{
    return anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Zeugnisse WHERE SchuelerID = :SID"),
                  {{QStringLiteral("SID"), sid}});
}

int LoeschenZeugnisseSchueler(db::Connection &c, int sid, const QString &schuelerName)
{
    return mitProtokoll(c, QStringLiteral("Löschen - Alle Zeugnisse von ") + schuelerName, [&] {
        return c.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE SchuelerID = :SID"), {{QStringLiteral("SID"), sid}});
    });
}

int ZaehlenNotensammlungAlle(db::Connection &c)
{
    return anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Notensammlung"));
}

int LoeschenNotensammlungAlle(db::Connection &c)
{
    return mitProtokoll(c, QStringLiteral("Löschen - Komplette Notensammlung"),
                        [&] { return c.exec(QStringLiteral("DELETE FROM Notensammlung")); });
}

int LoeschenSchueler(db::Connection &c, int sid, const QString &schuelerName, QStringList *gesperrt)
{
    const TSchuelerLoeschung l = schuelerLoeschen(c, {sid}, {}, QStringLiteral("Löschen - Schüler ") + schuelerName, {});
    if (gesperrt)
        *gesperrt = l.Gesperrt;
    return l.Geloescht;
}

namespace {

TSQLCondition abgaengerBedingung(db::Connection &c, int jahr)
{
    TSQLCondition b{QStringLiteral("Klasse = :AB"), {{QStringLiteral("AB"), kAbgaenger}}};
    if (jahr > 0) {
        b.sql += QStringLiteral(" AND (Abgangdatum IS NULL OR ") + c.dialect().yearOf(QStringLiteral("Abgangdatum")) +
                 QStringLiteral(" <= :Jahr)");
        b.params.insert(QStringLiteral("Jahr"), jahr);
    }
    return b;
}

TSQLCondition klassenBedingung(const QString &klasse)
{
    if (klasse == kMarkiert)
        return {QStringLiteral("COALESCE(M, 0) <> 0"), {}};
    return {QStringLiteral("COALESCE(Klasse, '') = :Klasse"), {{QStringLiteral("Klasse"), klasse}}};
}

} // namespace

QList<int> Abgaenger(db::Connection &c, int jahr)
{
    const TSQLCondition b = abgaengerBedingung(c, jahr);
    return ids(c, QStringLiteral("SELECT ID FROM Schueler WHERE ") + b.sql + QStringLiteral(" ORDER BY ID"), b.params);
}

QStringList AbgaengerOhneDatum(db::Connection &c)
{
    db::Rows q = c.query(QStringLiteral("SELECT Vorname, Name FROM Schueler WHERE Klasse = :AB AND Abgangdatum IS NULL "
                                         "ORDER BY ") + c.dialect().germanOrderBy(QStringLiteral("Name, Vorname")),
                          {{QStringLiteral("AB"), kAbgaenger}});
    QStringList list;
    while (q.next())
        list << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    return list;
}

TSchuelerLoeschung LoeschenAbgaenger(db::Connection &c, int jahr, const QString &auswahlText, const QList<int> &gefragt,
                                     const std::function<void(int, int)> &progress)
{
    return schuelerLoeschen(c, gefragt, abgaengerBedingung(c, jahr), QStringLiteral("Löschen - Abgänger ") + auswahlText,
                            progress);
}

QList<int> SchuelerDerKlasse(db::Connection &c, const QString &klasse)
{
    const TSQLCondition b = klassenBedingung(klasse);
    return ids(c, QStringLiteral("SELECT ID FROM Schueler WHERE ") + b.sql + QStringLiteral(" ORDER BY ID"), b.params);
}

TSchuelerLoeschung LoeschenSchuelerKlasse(db::Connection &c, const QString &klasse, const QList<int> &gefragt,
                                          const std::function<void(int, int)> &progress)
{
    return schuelerLoeschen(c, gefragt, klassenBedingung(klasse), QStringLiteral("Löschen - Alle Schüler ") + klasse,
                            progress);
}

int ZaehlenFaecherzuordnungen(db::Connection &c)
{
    return mitWert(c, faecherSpalten());
}

int LoeschenFaecherzuordnungen(db::Connection &c)
{
    return mitProtokoll(c, QStringLiteral("Löschen - Alle Fächerzuordnungen"), [&] {
        const int n = ZaehlenFaecherzuordnungen(c);
        c.exec(QStringLiteral("UPDATE Schueler SET ") + spaltenNull(faecherSpalten(), QStringLiteral(" = NULL")));
        return n;
    });
}

int ZaehlenNVMarkierungen(db::Connection &c)
{
    return anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Schueler WHERE COALESCE(NV, 0) <> 0"));
}

int LoeschenNVMarkierungen(db::Connection &c)
{
    return mitProtokoll(c, QStringLiteral("Löschen - Alle NV-Markierungen"), [&] {
        const int n = ZaehlenNVMarkierungen(c);
        c.exec(QStringLiteral("UPDATE Schueler SET NV = :Versetzt"), {{QStringLiteral("Versetzt"), false}});
        return n;
    });
}

int ZaehlenErziehungsberechtigte(db::Connection &c)
{
    return mitWert(c, ebSpalten());
}

int LoeschenErziehungsberechtigte(db::Connection &c)
{
    return mitProtokoll(c, QStringLiteral("Löschen - Alle Erziehungsberechtigten"), [&] {
        const int n = ZaehlenErziehungsberechtigte(c);
        c.exec(QStringLiteral("UPDATE Schueler SET ") + spaltenNull(ebSpalten(), QStringLiteral(" = NULL")));
        return n;
    });
}

int ZaehlenFehlzeitenZeitraum(db::Connection &c, const QDate &von, const QDate &bis)
{
    const TBedingung b = zeitraum(QStringLiteral("Datum"), von, bis);
    return anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Fehlzeiten WHERE ") + b.sql, b.p);
}

int LoeschenFehlzeitenZeitraum(db::Connection &c, const QDate &von, const QDate &bis)
{
    const TBedingung b = zeitraum(QStringLiteral("Datum"), von, bis);
    return mitProtokoll(c,
                        QStringLiteral("Löschen - Fehlzeiten ") + von.toString(QStringLiteral("dd.MM.yyyy")) +
                            QStringLiteral(" bis ") + bis.toString(QStringLiteral("dd.MM.yyyy")),
                        [&] { return c.exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE ") + b.sql, b.p); });
}

TAlleDatenAnzahl ZaehlenAlleDaten(db::Connection &c)
{
    TAlleDatenAnzahl a;
    a.Schueler = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Schueler"));
    a.Zeugnisse = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Zeugnisse"));
    a.Notensammlung = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Notensammlung"));
    if (c.tableExists(QStringLiteral("Dokumente")))
        a.Dokumente = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Dokumente"));
    a.Fehlzeiten = anzahl(c, QStringLiteral("SELECT COUNT(*) FROM Fehlzeiten"));
    return a;
}

TAlleDatenAnzahl LoeschenAlleDaten(db::Connection &c)
{
    TAlleDatenAnzahl a;
    db::Transaction tx(c);
    a.Zeugnisse = c.exec(QStringLiteral("DELETE FROM Zeugnisse"));
    a.Schueler = c.exec(QStringLiteral("DELETE FROM Schueler"));
    a.Notensammlung = c.exec(QStringLiteral("DELETE FROM Notensammlung"));
    if (c.tableExists(QStringLiteral("Dokumente")))
        a.Dokumente = c.exec(QStringLiteral("DELETE FROM Dokumente"));
    a.Fehlzeiten = c.exec(QStringLiteral("DELETE FROM Fehlzeiten"));
    // Memberships of deleted pupils must not survive.
    if (c.tableExists(QStringLiteral("PGruppen_MB")))
        c.exec(QStringLiteral("DELETE FROM PGruppen_MB"));
    LoeschProtokoll(c, QStringLiteral("Löschen - Alle Daten"));
    tx.commit();
    return a;
}

TDokumenteZeitraumLoeschen &DokumenteZeitraumLoeschen()
{
    static TDokumenteZeitraumLoeschen seam;
    return seam;
}
