#include "core/DataRecords.h"

#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/os/MailClient.h"

#include <QUuid>
#include <cmath>

namespace {

const QString kAlle = QStringLiteral("<Alle>");
const QString kMarked = QStringLiteral("<M>");
const QString kLeavers = QStringLiteral("<AB>");

void failureBox(const QString &instruction, const db::Error &e)
{
    ShowMessageDialog(nullptr, instruction, MsgText(e.message()), QStringLiteral("W"));
}

// Runs work; on a database failure shows the box and returns fallback.
template <typename T, typename F> T guarded(const QString &instruction, T fallback, F work)
{
    try {
        return work();
    } catch (const db::Error &e) {
        failureBox(instruction, e);
        return fallback;
    }
}

QString schuljahrHalbjahrSql(int halbjahr)
{
    return halbjahr < 3 ? QStringLiteral("Schuljahr = :Schuljahr AND Halbjahr = :HJ")
                        : QStringLiteral("Schuljahr = :Schuljahr");
}

// Half to the even neighbour, as the sums are documented.
int roundHalfEven(double value)
{
    const double r = std::nearbyint(value); // default rounding mode: to nearest, ties to even
    return int(r);
}

// Deletes the rows that belong to pupils (one pupil, or all for AlleSchueler) from one table.
void deleteOfPupil(db::Connection &c, const QString &table, const QString &pupilColumn, int sid)
{
    if (sid == AlleSchueler)
        c.exec(QStringLiteral("DELETE FROM %1").arg(table));
    else
        c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :SID").arg(table, pupilColumn),
               {{QStringLiteral("SID"), sid}});
}

void cascadeOfPupil(db::Connection &c, int sid)
{
    deleteOfPupil(c, QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID"), sid);
    deleteOfPupil(c, QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID"), sid);
    if (c.tableExists(QStringLiteral("Dokumente")))
        deleteOfPupil(c, QStringLiteral("Dokumente"), QStringLiteral("PID"), sid);
    if (c.tableExists(QStringLiteral("PGruppen_MB")))
        deleteOfPupil(c, QStringLiteral("PGruppen_MB"), QStringLiteral("PID"), sid);
    deleteOfPupil(c, QStringLiteral("Schueler"), QStringLiteral("ID"), sid);
}

} // namespace

QString RecordTable(const QString &tableName)
{
    for (const char *t : {"Schueler", "Zeugnisse"})
        if (tableName.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return QLatin1String(t);
    throw db::Error(db::ErrorCode::General, QStringLiteral("Unbekannte Tabelle: ") + tableName);
}

// ------------------------------------------------------------ selection and counts

TSQLCondition ZeugnisAuswahlCondition(const QString &schuljahr, int halbjahr, const QString &klasse)
{
    TSQLCondition c;
    c.sql = QStringLiteral("Schuljahr = :Schuljahr AND Halbjahr = :Halbjahr");
    c.params = {{QStringLiteral("Schuljahr"), schuljahr}, {QStringLiteral("Halbjahr"), halbjahr}};
    if (klasse == kMarked) {
        c.sql += QStringLiteral(" AND M = 1");
    } else if (klasse.isEmpty()) {
        c.sql += QStringLiteral(" AND COALESCE(Klasse, '') = ''");
    } else if (klasse != kAlle) {
        c.sql += QStringLiteral(" AND Klasse = :Klasse");
        c.params.insert(QStringLiteral("Klasse"), klasse);
    }
    return c;
}

TOrder ZeugnisAuswahlOrder(const QString &indexSetting, const db::Dialect *dialect)
{
    const QString names = dialect ? dialect->germanOrder(QStringLiteral("Name")) + QStringLiteral(", ") +
                                        dialect->germanOrder(QStringLiteral("Vorname"))
                                  : QStringLiteral("Name, Vorname");
    if (indexSetting.isEmpty())
        return {QStringLiteral("ixSchueler"), QStringLiteral("SchuelerID, ID")};
    if (indexSetting == QLatin1String("ixGeschlecht"))
        return {indexSetting, QStringLiteral("Geschlecht, ") + names + QStringLiteral(", ID")};
    if (indexSetting == QLatin1String("ixSchuelerNr"))
        return {indexSetting, QStringLiteral("SchuelerNr, ID")};
    return {QStringLiteral("ixName"), names + QStringLiteral(", ID")};
}

int ListZeugnisseCount(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse)
{
    const TSQLCondition w = ZeugnisAuswahlCondition(schuljahr, halbjahr, klasse);
    return c.scalar(QStringLiteral("SELECT COUNT(ID) FROM Zeugnisse WHERE ") + w.sql, w.params, 0).toInt();
}

int AnzahlZeugnisseSJHJKL(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse)
{
    QString sql = QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Zeugnisse WHERE (Schuljahr = :Schuljahr) "
                                 "AND (Halbjahr = :Halbjahr)");
    db::Params p{{QStringLiteral("Schuljahr"), schuljahr}, {QStringLiteral("Halbjahr"), halbjahr}};
    if (klasse == kMarked) {
        sql += QStringLiteral(" AND (M = 1)");
    } else if (!klasse.isEmpty()) {
        sql += QStringLiteral(" AND (Klasse = :Klasse)");
        p.insert(QStringLiteral("Klasse"), klasse);
    }
    return c.scalar(sql, p, 0).toInt();
}

int AnzahlZeugnisseSJHJKlasse(db::Connection &c, const QString &schuljahr, int halbjahr,
                              const QString &klasse)
{
    QString sql =
        QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Zeugnisse WHERE ") + schuljahrHalbjahrSql(halbjahr);
    db::Params p{{QStringLiteral("Schuljahr"), schuljahr}};
    if (halbjahr < 3)
        p.insert(QStringLiteral("HJ"), halbjahr);
    if (klasse == kMarked) {
        sql += QStringLiteral(" AND (M = 1)");
    } else if (klasse.isEmpty()) {
        sql += QStringLiteral(" AND COALESCE(Klasse, '') = ''");
    } else if (klasse.toUpper() != QLatin1String("<ALLE>")) {
        sql += QStringLiteral(" AND Klasse = :Klasse");
        p.insert(QStringLiteral("Klasse"), klasse);
    }
    return c.scalar(sql, p, 0).toInt();
}

QString KlassenMitZeugnisSql()
{
    return QStringLiteral("SELECT MIN(Stufe) AS Stufe, Klasse FROM Zeugnisse WHERE Schuljahr = :Schuljahr "
                          "AND Halbjahr = :Halbjahr GROUP BY Klasse ORDER BY MIN(Stufe), COALESCE(Klasse, '')");
}

QStringList SetKlassenMitZeugnis(db::Connection &c, const QString &schuljahr, int halbjahr)
{
    db::Rows q = c.query(KlassenMitZeugnisSql(),
                          {{QStringLiteral("Schuljahr"), schuljahr}, {QStringLiteral("Halbjahr"), halbjahr}});
    QStringList list;
    while (q.next())
        list << q.value(1).toString();
    return list;
}

QString GetZeugnisFormulartypSIDSJHJ(db::Connection &c, int sid, const QString &schuljahr, int halbjahr)
{
    return c
        .scalar(QStringLiteral(
                    "SELECT Formulartyp FROM Zeugnisse WHERE SchuelerID = :SID AND Schuljahr = :Schuljahr "
                    "AND Halbjahr = :Halbjahr ORDER BY ID"),
                {{QStringLiteral("SID"), sid},
                 {QStringLiteral("Schuljahr"), schuljahr},
                 {QStringLiteral("Halbjahr"), halbjahr}})
        .toString();
}

int GetZIDFromNameGebHalbjahr(db::Connection &c, const QString &name, const QString &vorname,
                              const QDate &gebdatum, const QString &schuljahr, int halbjahr)
{
    return c
        .scalar(QStringLiteral("SELECT ID FROM Zeugnisse WHERE Name = :Name AND Vorname = :Vorname AND "
                               "Geburtsdatum = :Gebdatum "
                               "AND Schuljahr = :Schuljahr AND Halbjahr = :HJ ORDER BY ID"),
                {{QStringLiteral("Name"), name},
                 {QStringLiteral("Vorname"), vorname},
                 {QStringLiteral("Gebdatum"), gebdatum},
                 {QStringLiteral("Schuljahr"), schuljahr},
                 {QStringLiteral("HJ"), halbjahr}},
                -1)
        .toInt();
}

int GetZIDFormSIDSchuljahrHalbjahr(db::Connection &c, int sid, const QString &schuljahr, int halbjahr)
{
    return c
        .scalar(QStringLiteral("SELECT ID FROM Zeugnisse WHERE SchuelerID = :SID AND Schuljahr = :Schuljahr "
                               "AND Halbjahr = :HJ "
                               "ORDER BY ID"),
                {{QStringLiteral("SID"), sid},
                 {QStringLiteral("Schuljahr"), schuljahr},
                 {QStringLiteral("HJ"), halbjahr}},
                -1)
        .toInt();
}

// ------------------------------------------------------------ document

QByteArray GetZeugnisKVZAsString(db::Connection &c, int zid)
{
    return c
        .scalar(QStringLiteral(
                    "SELECT Zeugnisdaten FROM Zeugnisse WHERE ID = :ZID AND Formulartyp = :Formulartyp"),
                {{QStringLiteral("ZID"), zid}, {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")}})
        .toByteArray();
}

int SetZeugnisKVZFromString(db::Connection &c, int zid, const QByteArray &data)
{
    if (zid < 0 || data.isEmpty())
        return 0;
    return guarded(QStringLiteral("Fehler"), 0, [&] {
        return c.exec(QStringLiteral("UPDATE Zeugnisse SET Zeugnisdaten = :KVZStr WHERE ID = :ZID"),
                      {{QStringLiteral("KVZStr"), data}, {QStringLiteral("ZID"), zid}});
    });
}

const QStringList &ZeugnisKopfSpalten()
{
    static const QStringList spalten = {
        QStringLiteral("SchuelerID"), QStringLiteral("SchuelerNr"),  QStringLiteral("Name"),
        QStringLiteral("Vorname"),    QStringLiteral("Geschlecht"),  QStringLiteral("Geburtsdatum"),
        QStringLiteral("Bundesland"), QStringLiteral("Schulform"),   QStringLiteral("Stufe"),
        QStringLiteral("Klasse"),     QStringLiteral("Schuljahr"),   QStringLiteral("Halbjahr"),
        QStringLiteral("Ausstellungsdatum"), QStringLiteral("Formular"), QStringLiteral("Formulartyp")};
    return spalten;
}

TKartenSchreibErgebnis ZeugnisSchreiben(db::Connection &c, int zid, const QByteArray &gelesen, const QByteArray &daten,
                                        const db::Params &kopfSpalten)
{
    if (daten.isEmpty())
        return {TKarteSchreiben::Ungueltig, QStringLiteral("Das Zeugnisdokument ist leer.")};
    QString set;
    for (auto it = kopfSpalten.cbegin(); it != kopfSpalten.cend(); ++it) {
        if (!ZeugnisKopfSpalten().contains(it.key()))
            throw db::Error(db::ErrorCode::General, QStringLiteral("Unbekannte Zeugnisspalte: ") + it.key());
        set += it.key() + QStringLiteral("=:") + it.key() + QStringLiteral(", ");
    }
    // Inside a caller's transaction a savepoint keeps a failure here from undoing the caller's other work.
    std::optional<db::Transaction> transaktion;
    std::optional<db::Savepoint> savepoint;
    if (c.transactionDepth() == 0)
        transaktion.emplace(c);
    else
        savepoint.emplace(c);
    const auto abschliessen = [&] {
        if (transaktion)
            transaktion->commit();
        else
            savepoint->release();
    };

    const bool server = c.engine() == db::Engine::PostgreSQL;
    const std::optional<QSqlRecord> stand =
        c.firstRow(QStringLiteral("SELECT z.Zeugnisdaten, z.Formulartyp, z.MLock, s.MLock FROM Zeugnisse z "
                                  "LEFT JOIN Schueler s ON s.ID = z.SchuelerID WHERE z.ID = :ZID") +
                       (server ? QStringLiteral(" FOR UPDATE OF z") : QString()),
                   {{QStringLiteral("ZID"), zid}});
    std::optional<TKartenSchreibErgebnis> nicht;
    if (!stand || stand->value(1).toString() != QLatin1String("KVZ"))
        nicht = {TKarteSchreiben::Fehlt, QStringLiteral("Das Zeugnis (ZID %1) ist nicht mehr vorhanden.").arg(zid)};
    else if (stand->value(2).toBool())
        nicht = {TKarteSchreiben::ZeugnisGesperrt, QStringLiteral("Zeugnis gesperrt")};
    else if (stand->value(3).toBool())
        nicht = {TKarteSchreiben::SchuelerGesperrt, QStringLiteral("Sch\u00FCler gesperrt")};
    else if (stand->value(0).toByteArray() != gelesen)
        nicht = {TKarteSchreiben::Geaendert,
                 QStringLiteral("Das Zeugnis wurde inzwischen an einem anderen Arbeitsplatz ge\u00E4ndert.")};
    if (nicht) {
        abschliessen(); // nothing written
        return *nicht;
    }
    db::Params params = kopfSpalten;
    params.insert(QStringLiteral("Zeugnisdaten"), daten);
    params.insert(QStringLiteral("ZID"), zid);
    const int rows =
        c.exec(QStringLiteral("UPDATE Zeugnisse SET ") + set + QStringLiteral("Zeugnisdaten=:Zeugnisdaten WHERE ID=:ZID"), params);
    abschliessen();
    if (rows != 1)
        return {TKarteSchreiben::Fehlt, QStringLiteral("Das Zeugnis (ZID %1) ist nicht mehr vorhanden.").arg(zid)};
    return {TKarteSchreiben::Geschrieben, QString()};
}

TZeugnisPreviewWindow &ZeugnisPreviewWindow()
{
    static TZeugnisPreviewWindow window;
    return window;
}

bool PreviewZeugnisID(db::Connection &c, int zid, const QString &titel, const QString &aufdruck)
{
    const QString title = titel.isEmpty() || titel.contains(QLatin1Char('<'))
                              ? QStringLiteral("Zeugnis ") + QString::number(zid)
                              : titel;
    QByteArray document;
    try {
        document =
            c.scalar(QStringLiteral(
                         "SELECT Zeugnisdaten FROM Zeugnisse WHERE ID = :ZID AND Formulartyp = :DocTyp"),
                     {{QStringLiteral("ZID"), zid}, {QStringLiteral("DocTyp"), QStringLiteral("KVZ")}})
                .toByteArray();
    } catch (const db::Error &) {
        ShowMessageDialog(
            nullptr, QStringLiteral("Datenfehler (ZPV 100) Zeugnis ZID ") + QString::number(zid),
            QStringLiteral(
                "Die Datenbankdateien sind beschädigt und konnten nicht richtig eingelesen werden.<br><br>"
                "Bitte führen Sie die im Programm eingebaute Datenbank-Reparaturfunktion "
                "<b>\"Datei>Datensicherung>Reparieren\"</b> aus<br>und versuchen Sie es anschließend erneut."
                "<br><br>Kontrollieren Sie, ob die einzelnen Zeugnisse im Zeugnisfenster richtig angezeigt "
                "werden."),
            QStringLiteral("I"));
        return false;
    }
    if (document.isEmpty()) {
        ShowMessageDialog(nullptr, QStringLiteral("Zeugnisvorschau"),
                          QStringLiteral("Das ausgewählte Zeugnis kann nicht angezeigt werden."),
                          QStringLiteral("W"));
        return false;
    }
    if (!ZeugnisPreviewWindow())
        return false;
    ZeugnisPreviewWindow()(title, aufdruck, document);
    return true;
}

// ------------------------------------------------------------ print marks, numbers

int ZeugnisSetPrintMarkierung(db::Connection &c, int zid, bool mark)
{
    return guarded(
        QStringLiteral("Fehler beim Setzen der Druckmarkierung für Zeugnis ") + QString::number(zid), 0, [&] {
            return c.exec(QStringLiteral("UPDATE Zeugnisse SET MDruck = :MDruck WHERE ID = :ZID"),
                          {{QStringLiteral("MDruck"), mark}, {QStringLiteral("ZID"), zid}});
        });
}

int ZeugnisTogglePrintmarkierung(db::Connection &c, int zid)
{
    return guarded(QStringLiteral("Fehler: Druckmarkierung umschalten"), 0, [&] {
        return c.exec(QStringLiteral(
                          "UPDATE Zeugnisse SET MDruck = CASE WHEN COALESCE(MDruck, 0) = 0 THEN 1 ELSE 0 END "
                          "WHERE ID = :ZID"),
                      {{QStringLiteral("ZID"), zid}});
    });
}

int ZeugnisseUpdateSNR(db::Connection &c)
{
    return c.exec(QStringLiteral(
        "UPDATE Zeugnisse SET SchuelerNr = (SELECT CASE WHEN s.SNR > 0 THEN CAST(s.SNR AS VARCHAR(20)) END "
        "FROM Schueler s WHERE s.ID = Zeugnisse.SchuelerID)"));
}

// ------------------------------------------------------------ marks and locks

int DSMarkAll(db::Connection &c, bool mark, const QString &tableName)
{
    return c.exec(QStringLiteral("UPDATE %1 SET M = :Mark").arg(RecordTable(tableName)),
                  {{QStringLiteral("Mark"), mark}});
}

int DSMarkID(db::Connection &c, const QString &tableName, int id)
{
    return c.exec(
        QStringLiteral("UPDATE %1 SET M = CASE WHEN COALESCE(M, 0) = 0 THEN 1 ELSE 0 END WHERE ID = :ID")
            .arg(RecordTable(tableName)),
        {{QStringLiteral("ID"), id}});
}

int DSSetMark(db::Connection &c, const QString &tableName, int id, bool mark)
{
    return c.exec(QStringLiteral("UPDATE %1 SET M = :Mark WHERE ID = :ID").arg(RecordTable(tableName)),
                  {{QStringLiteral("Mark"), mark}, {QStringLiteral("ID"), id}});
}

int DSZLock(db::Connection &c, const QString &tableName, int id)
{
    return c.exec(
        QStringLiteral(
            "UPDATE %1 SET MLock = CASE WHEN COALESCE(MLock, 0) = 0 THEN 1 ELSE 0 END WHERE ID = :ID")
            .arg(RecordTable(tableName)),
        {{QStringLiteral("ID"), id}});
}

int DSLockKlasse(db::Connection &c, const QString &tableName, const QString &klasse, bool lock)
{
    QString sql =
        QStringLiteral("UPDATE %1 SET MLock = :Lock WHERE ID IS NOT NULL").arg(RecordTable(tableName));
    db::Params p{{QStringLiteral("Lock"), lock}};
    if (klasse == kMarked) {
        sql += QStringLiteral(" AND M = 1");
    } else if (klasse.toUpper() == QLatin1String("<ALLE>")) {
        sql += QStringLiteral(" AND COALESCE(Klasse, '') <> :KlasseAB");
        p.insert(QStringLiteral("KlasseAB"), kLeavers);
    } else {
        sql += QStringLiteral(" AND COALESCE(Klasse, '') = :Klasse");
        p.insert(QStringLiteral("Klasse"), klasse);
    }
    return c.exec(sql, p);
}

int DSZLockKlasse(db::Connection &c, const QString &tableName, const QString &schuljahr, int halbjahr,
                  const QString &klasse, bool lock)
{
    QString sql =
        QStringLiteral("UPDATE %1 SET MLock = :Lock WHERE Schuljahr = :Schuljahr AND Halbjahr = :Halbjahr")
            .arg(RecordTable(tableName));
    db::Params p{{QStringLiteral("Lock"), lock},
                 {QStringLiteral("Schuljahr"), schuljahr},
                 {QStringLiteral("Halbjahr"), halbjahr}};
    const QString k = klasse.toUpper() == QLatin1String("<ALLE>") ? QString() : klasse;
    if (k == kMarked) {
        sql += QStringLiteral(" AND M = 1");
    } else if (!k.isEmpty()) {
        sql += QStringLiteral(" AND Klasse = :Klasse");
        p.insert(QStringLiteral("Klasse"), k);
    }
    return c.exec(sql, p);
}

// ------------------------------------------------------------ deletions

bool ZeugnisDelZID(db::Connection &c, int zid)
{
    return guarded(QStringLiteral("Fehler beim Löschen von Zeugnis ") + QString::number(zid), false, [&] {
        c.exec(QStringLiteral("DELETE FROM Zeugnisse WHERE ID = :ZID"), {{QStringLiteral("ZID"), zid}});
        return true;
    });
}

void ZeugnisDelSIDHalbjahr(db::Connection &c, int sid, int halbjahr, const QString &schuljahr)
{
    c.exec(QStringLiteral(
               "DELETE FROM Zeugnisse WHERE SchuelerID = :SID AND Schuljahr = :Schuljahr AND Halbjahr = :HJ"),
           {{QStringLiteral("SID"), sid},
            {QStringLiteral("Schuljahr"), schuljahr},
            {QStringLiteral("HJ"), halbjahr}});
}

bool ZeugnisseDelSID(db::Connection &c, int sid)
{
    return guarded(QStringLiteral("Fehler beim Löschen aller Zeugnisse von Schüler ") + QString::number(sid),
                   false, [&] {
                       deleteOfPupil(c, QStringLiteral("Zeugnisse"), QStringLiteral("SchuelerID"), sid);
                       return true;
                   });
}

bool FehlzeitenDelSchueler(db::Connection &c, int sid)
{
    return guarded(QStringLiteral("Fehler beim Löschen der Fehlzeiten von Schüler ") + QString::number(sid),
                   false, [&] {
                       deleteOfPupil(c, QStringLiteral("Fehlzeiten"), QStringLiteral("SchuelerID"), sid);
                       return true;
                   });
}

bool GruppenzuordnungDelSID(db::Connection &c, int sid)
{
    return guarded(QStringLiteral("Fehler beim Löschen von der Gruppenzuordnung von Schüler ") +
                       QString::number(sid),
                   false, [&] {
                       deleteOfPupil(c, QStringLiteral("PGruppen_MB"), QStringLiteral("PID"), sid);
                       return true;
                   });
}

bool SchuelerDelSID(db::Connection &c, int sid)
{
    return guarded(QStringLiteral("Fehler beim Löschen der Schülerdaten (FDS 10)"), false, [&] {
        db::Transaction tx(c);
        cascadeOfPupil(c, sid);
        tx.commit();
        return true;
    });
}

void SchuelerDelSIDCascade(db::Connection &c, int sid)
{
    cascadeOfPupil(c, sid);
}

bool SchuelerDelKlasse(db::Connection &c, const QString &klasse, QWidget *owner)
{
    const QString content =
        (klasse == kLeavers
             ? QStringLiteral("Alle als Abgänger markierten Schüler (Klasse=AB) und alle zugehörigen "
                              "Zeugnisse werden komplett "
                              "aus der Datenbank gelöscht.")
             : QStringLiteral("Alle Schüler der Klasse = ") + MsgText(klasse) +
                   QStringLiteral(
                       " und alle zugehörigen Zeugnisse werden komplett aus der Datenbank gelöscht.")) +
        QStringLiteral("<BR><BR><b>Dieser Vorgang kann nicht rückgängig gemacht werden.");
    if (ShowQuestionDialog(owner, QStringLiteral("Alle Abgänger löschen?"), content,
                           QStringLiteral("Abgänger löschen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    return guarded(QStringLiteral("Fehler beim Löschen der Schülerdaten (FDS 10)"), false, [&] {
        QList<int> ids;
        db::Rows q = c.query(QStringLiteral("SELECT ID FROM Schueler WHERE Klasse = :Klasse"),
                              {{QStringLiteral("Klasse"), klasse}});
        while (q.next())
            ids << q.value(0).toInt();
        db::Transaction tx(c);
        for (int id : std::as_const(ids))
            cascadeOfPupil(c, id);
        tx.commit();
        return true;
    });
}

void FehlzeitenDelFID(db::Connection &c, int fid)
{
    c.exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE ID = :FID"), {{QStringLiteral("FID"), fid}});
}

void FehlzeitenDelSID(db::Connection &c, int sid)
{
    c.exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE SchuelerID = :SID"), {{QStringLiteral("SID"), sid}});
    PlaySoundResource(QStringLiteral("signal"));
}

int FehlzeitenDelZeitraum(db::Connection &c, const QDate &von, const QDate &bis)
{
    return guarded(QStringLiteral("Fehler beim Löschen der Fehlzeiten"), 0, [&] {
        return c.exec(QStringLiteral("DELETE FROM Fehlzeiten WHERE Datum BETWEEN :ADatum AND :EDatum"),
                      {{QStringLiteral("ADatum"), von}, {QStringLiteral("EDatum"), bis}});
    });
}

// ------------------------------------------------------------ absences

QString FehlzeitenSummeSql()
{
    return QStringLiteral("SELECT SUM(FTG_E), SUM(FTG_UE), SUM(FST_E), SUM(FST_UE), SUM(VSP_E), SUM(VSP_UE) "
                          "FROM Fehlzeiten WHERE SchuelerID = :SID AND Datum BETWEEN :ADatum AND :EDatum");
}

TFehlzeiten FehlzeitenSumme(db::Connection &c, int sid, const QDate &von, const QDate &bis)
{
    TFehlzeiten f;
    db::Rows q = c.query(FehlzeitenSummeSql(),
                          {{QStringLiteral("SID"), sid}, {QStringLiteral("ADatum"), von}, {QStringLiteral("EDatum"), bis}});
    if (q.next()) {
        int *fields[] = {&f.FTGE, &f.FTGUE, &f.FSTE, &f.FSTUE, &f.VSPE, &f.VSPUE};
        for (int i = 0; i < 6; ++i)
            *fields[i] = roundHalfEven(q.value(i).toDouble());
    }
    return f;
}

QString FehlzeitenKZToStr(const QString &kz)
{
    const QString k = kz.toUpper();
    if (k == QLatin1String("K"))
        return QStringLiteral("krank");
    if (k == QLatin1String("U"))
        return QStringLiteral("beurlaubt");
    if (k == QLatin1String("S"))
        return QStringLiteral("sonstiges");
    return kz;
}

// ------------------------------------------------------------ pupil rows

void DBVorgabedatenSchueler(db::Params &row, const TSchuelerVorgaben &v)
{
    row.insert(QStringLiteral("GUID"), QUuid::createUuid().toString().toUpper());
    for (const char *flag : {"NV", "MIK", "MHBG"})
        row.insert(QLatin1String(flag), false);
    row.insert(QStringLiteral("Schulform"), v.Schulform);
    // The code of Germany in the state list.
    row.insert(QStringLiteral("Staat"), QStringLiteral("DE"));
    row.insert(QStringLiteral("Geschlecht"), QStringLiteral("M"));
    row.insert(QStringLiteral("Klasse"), v.Klasse);
    row.insert(QStringLiteral("Stufe"), v.Stufe);
    row.insert(QStringLiteral("PLZ"), v.PLZ);
    row.insert(QStringLiteral("Ort"), v.Ort);
}

void DBDatencheckSchueler(db::Params &row)
{
    const QVariant null;
    auto value = [&row](const char *name) { return row.value(QLatin1String(name)); };
    if (row.contains(QStringLiteral("SNR")) && value("SNR").toInt() <= 0)
        row.insert(QStringLiteral("SNR"), null);
    if (value("NV").toBool())
        row.insert(QStringLiteral("Versetzungsvermerk"), QStringLiteral("NV"));
    for (const char *flag : {"MIK", "MHBG", "MSprachlernklasse", "MFahrschueler"})
        row.insert(QLatin1String(flag), value(flag).toBool());
    for (const char *code : {"Religionsunterricht", "Muttersprache", "Staat", "Religion", "Abschluss",
                             "SchulempfehlungSJ", "Schulempfehlung", "SchulempfehlungTR", "SchulempfehlungEW",
                             "SchulempfehlungSW", "SchulempfehlungAM", "SchulempfehlungRM"})
        if (value(code).toString() == QLatin1String("--"))
            row.insert(QLatin1String(code), null);
    for (const char *dateColumn : {"Geburtsdatum", "Einschuldatum", "Zugangdatum", "Abgangdatum"}) {
        if (!row.contains(QLatin1String(dateColumn)))
            continue;
        const QDate d = value(dateColumn).toDate();
        if (!d.isValid() || d <= QDate(1899, 12, 30))
            row.insert(QLatin1String(dateColumn), null);
    }
    if (value("Stufe").toInt() <= 0)
        row.insert(QStringLiteral("Stufe"), StufeFromKlasse(value("Klasse").toString()));
    if (value("Klasse").toString() == QLatin1String("AB"))
        row.insert(QStringLiteral("Klasse"), kLeavers);
    if (value("Klasse").toString() == kLeavers) {
        row.insert(QStringLiteral("NV"), false);
        row.insert(QStringLiteral("Versetzungsvermerk"), QString());
    }
}

QStringList SchuelerMailPruefen(db::Params &row)
{
    // An e-mail field is text as the family gave it ("mutter@x.de; vater@y.de",
    // "Familie Meier <meier@x.de>"): it is kept, never dropped; what cannot be
    // handed to the mail program is refused there, when a mail is made.
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString column = it.key();
        const bool mail = column.compare(QLatin1String("EMail"), Qt::CaseInsensitive) == 0 ||
                          column.compare(QLatin1String("EB1EMail"), Qt::CaseInsensitive) == 0 ||
                          column.compare(QLatin1String("EB2EMail"), Qt::CaseInsensitive) == 0;
        if (mail && !it.value().isNull())
            it.value() = it.value().toString().trimmed();
    }
    return {};
}

bool SchuelerMailEingabeOk(QWidget *, db::Params &row)
{
    SchuelerMailPruefen(row);
    return true;
}

// ------------------------------------------------------------ default templates

QString GetZeugnisformularVorgabe(const QString &klasse)
{
    if (klasse.isEmpty() || !gOptions)
        return {};
    const QString path = gOptions->ReadDBString(QStringLiteral("ZFORMULAR"), klasse, QString());
    return path.isEmpty() ? gOptions->ReadDBString(QStringLiteral("ZFOMULAR"), klasse, QString()) : path;
}

bool SetZeugnisformularVorgabe(const QString &klasse, const QString &path)
{
    if (gOptions)
        gOptions->WriteDBString(QStringLiteral("ZFORMULAR"), klasse, path);
    return true;
}
