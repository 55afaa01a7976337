#include "exchange/ZLDatenaustauschImportTeil.h"

#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "records/ZLSchuleHelpers.h"

#include <QSqlRecord>

using namespace austausch;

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
    // The cards the file brings, noted once the part is kept.
    QSet<TKartenSchluessel> karten;
    const int n = teil(QStringLiteral("Zeugnisse"), rows, QStringLiteral("Zeugnisse eingelesen"),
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
        if (!begrenzen(QStringLiteral("Zeugnisse"), w, {QStringLiteral("Schuljahr"), QStringLiteral("GUID")}, zeile))
            return false;
        // Over a card here, the card's copy of who the pupil is keeps what the file leaves empty.
        db::Params ueber = w;
        for (const char *c : {"Name", "Vorname", "Geburtsdatum", "Geschlecht"})
            if (w.value(QLatin1String(c)).isNull() || w.value(QLatin1String(c)).toString().isEmpty())
                ueber.remove(QLatin1String(c));
        // The first card of that half-year, the pupil's lock and the card's, and which
        // of the file's values the card holds already, in one kept statement: a card the
        // file brings unchanged is not written, a changed one only where it differs. The
        // pupil's few cards are sought by his index ("+" keeps the half-year's index,
        // half of all cards, from being chosen instead). The card is held from here to
        // the end of the read (on the server; SQLite's write transaction holds it
        // anyway), so a lock or a change another machine makes meanwhile waits for the
        // read and is not written over, and the write needs no guard of its own.
        db::Params suche{{QStringLiteral("SID"), sid},
                         {QStringLiteral("PID"), sid},
                         {QStringLiteral("SJ"), schuljahr},
                         {QStringLiteral("HJ"), wert(r, "HJ").toInt()}};
        const QStringList spalten = ueber.keys();
        QStringList gleich;
        // Short column names: the driver spells each result column anew for every card.
        for (const QString &s : spalten)
            gleich << QStringLiteral(", CASE WHEN ") + SchulZeileHaelt(FSchule, {{s, ueber.value(s)}}, suche) +
                          QStringLiteral(" THEN 1 ELSE 0 END AS G") + QString::number(gleich.size());
        const std::optional<QSqlRecord> karte = FSchule.firstRow(
            QStringLiteral("SELECT ID, MLock, (SELECT MLock FROM Schueler WHERE ID=:PID) AS SM") + gleich.join(QString()) +
                QStringLiteral(" FROM Zeugnisse WHERE SchuelerID=:SID AND ") +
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
        const TKartenSchluessel schluessel{sid, jahr, wert(r, "HJ").toInt()};
        if (!karte) {
            if (!speichern(QStringLiteral("Fehler: ") + zeile,
                           [&] { SchulZeileSchreiben(FSchule, QStringLiteral("Zeugnisse"), w, -1); }, zeile, true))
                return false;
            karten.insert(schluessel);
            return true;
        }
        db::Params anders;
        for (qsizetype i = 0; i < spalten.size(); ++i)
            if (karte->value(int(3 + i)).toInt() != 1)
                anders.insert(spalten.at(i), ueber.value(spalten.at(i)));
        if (anders.isEmpty()) {
            if (FZeilen.aufnehmen())
                log(zeile);
            karten.insert(schluessel);
            return true;
        }
        if (!speichern(QStringLiteral("Fehler: ") + zeile,
                       [&] { SchulZeileGehaltenSchreiben(FSchule, QStringLiteral("Zeugnisse"), anders, zid); }, zeile,
                       true))
            return false;
        karten.insert(schluessel);
        return true;
    });
    if (FKartenAusDatei.isEmpty())
        FKartenAusDatei = std::move(karten);
    else
        FKartenAusDatei.unite(karten);
    if (sj > 0 && hj > 0)
        andereHalbjahreNennen(sj, hj);
    return n;
}

void TDatenaustauschImport::andereHalbjahreNennen(int sj, int hj)
{
    // A file of another half-year (the teacher's file of the past one, read after
    // the year change) holds cards this part leaves: each is named, with the
    // switch that takes them.
    TZeilenProtokoll liste;
    FAndereHalbjahre = 0;
    for (const TAustauschZeile &r :
         zeilen(FGeprueft, FDatei,
                QStringLiteral("SELECT SJ, HJ, SNAME, SVORNAME, SGEBDATUM FROM Zeugnisse WHERE SNAME IS NOT NULL"
                               " AND (SJ IS NULL OR HJ IS NULL OR SJ<>:SJ OR HJ<>:HJ)"
                               " ORDER BY SJ, HJ, SNAME, SVORNAME"),
                {{QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}})) {
        if (FAndereHalbjahre++ == 0)
            log(QStringLiteral("Hinweis: Zeugnisse anderer Halbjahre in der Datei nicht eingelesen (eingelesen "
                               "werden die Zeugnisse des aktuellen Halbjahres ") +
                JahrToSchuljahr(sj) + QLatin1Char('-') + QString::number(hj) + QStringLiteral("):"));
        if (liste.aufnehmen())
            log(QStringLiteral("  Zeugnis: ") + JahrToSchuljahr(wert(r, "SJ").toInt()) + QLatin1Char('-') +
                text(r, "HJ") + QLatin1Char(' ') + text(r, "SNAME") + QStringLiteral(", ") + text(r, "SVORNAME") +
                QLatin1Char(' ') + datumText(wert(r, "SGEBDATUM")));
    }
    if (FAndereHalbjahre == 0)
        return;
    if (!liste.schluss().isEmpty())
        log(liste.schluss());
    log(QStringLiteral("  Zum Einlesen dieser %1 Zeugnisse die Datei noch einmal öffnen und „Zusätzlich alle "
                       "Vorzeugnisse“ ankreuzen.")
            .arg(FAndereHalbjahre));
}
