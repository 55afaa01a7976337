#include "exchange/ZLDatenaustauschImportTeil.h"

#include "core/DataRecords.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"

#include <QSqlRecord>
#include <QUuid>

using namespace austausch;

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
        if (!begrenzen(QStringLiteral("Dokumente"), w,
                       {QStringLiteral("GUID"), QStringLiteral("Bezeichnung"), QStringLiteral("Typ")}, zeile))
            return false;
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
