#include "exchange/ZLDatenaustauschImportTeil.h"

#include "core/DataRecords.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <functional>

using namespace austausch;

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
    const QString &tabelle() const { return FTabelle; }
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
    db::Step tr(FSchule);
    const int vorher = FUebersprungen;
    // A row refused for another machine's save counts as skipped, and the log says why.
    const auto gelesenSchreiben = [&](TGelesen &hier, const QString &k, const db::Params &w, const QString &zeile) {
        // A text longer than its column holds is never written: a setting's
        // category or name, a subject's code too long leaves the row out (the
        // school can hold no row of that key to keep or remove), another text
        // is left out of its row.
        db::Params begrenzt = w;
        const QStringList kennende = hier.tabelle() == QLatin1String("Faecher")
                                         ? QStringList{QStringLiteral("Name")}
                                         : QStringList{QStringLiteral("Kategorie"), QStringLiteral("Name")};
        if (!begrenzen(hier.tabelle(), begrenzt, kennende, zeile))
            return false;
        TGelesen::Ergebnis e;
        if (!speichern(QStringLiteral("Fehler ") + zeile, [&] { e = hier.schreiben(k, begrenzt); }))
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
    FEinstellungen += n;
    FUebersprungen += uebersprungenFaecher;
    if (ersetztFaecher)
        schluss(QStringLiteral("Fächerliste eingelesen"), nf, vorherFaecher);
    return n + nf;
}
