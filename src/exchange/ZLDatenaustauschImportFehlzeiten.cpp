#include "exchange/ZLDatenaustauschImportTeil.h"

#include "core/DataRecords.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QSqlRecord>

using namespace austausch;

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
    // Written by the ISO form, which costs no locale per row as a format text does.
    const auto tagText = [](const QDate &d) {
        return d.year() >= 1 && d.year() <= 9999 ? d.toString(Qt::ISODate) : d.toString(QStringLiteral("yyyy-MM-dd"));
    };
    const auto gespeicherterTag = [&tagText](const QVariant &v) {
        if (v.isNull())
            return QString();
        if (v.typeId() == QMetaType::QDate)
            return tagText(v.toDate());
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().time() == QTime(0, 0) ? tagText(v.toDateTime().date()) : v.toString();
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
            // The values by the names the statement gives them, in its order.
            static const QStringList werteSpalten = {QStringLiteral("FTG_E"),  QStringLiteral("FTG_UE"),
                                                     QStringLiteral("FST_E"),  QStringLiteral("FST_UE"),
                                                     QStringLiteral("VSP_E"),  QStringLiteral("VSP_UE"),
                                                     QStringLiteral("Grund_K"), QStringLiteral("Grund_T")};
            while (q.next()) {
                const QString amTagHier = gespeicherterTag(q.value(1));
                ++hierAmTag[amTagHier];
                db::Params werte;
                for (int i = 0; i < int(werteSpalten.size()); ++i)
                    werte.insert(werteSpalten.at(i), q.value(2 + i));
                vorhanden[amTagHier].append({q.value(0).toLongLong(), werte});
            }
            if (NachDemLesen())
                NachDemLesen()(QStringLiteral("Fehlzeiten"));
        }
        // Only rows not yet matched are held.
        const QString amTag = tagText(tag);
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
                           [&] { e = SchulZeileErsetzen(FSchule, QStringLiteral("Fehlzeiten"), alt.ID, alt.Werte, w); },
                           QString(), true))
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
                         [&] { SchulZeileSchreiben(FSchule, QStringLiteral("Fehlzeiten"), w, -1); }, QString(), true);
    });
    if (schonDa > 0)
        log(QStringLiteral("  bereits vorhanden (") + QString::number(schonDa) + QLatin1Char(')'));
    return n;
}
