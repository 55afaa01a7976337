/*
 * Reads, checks, fills and stores the documents of report cards. The repository fetches rows of
 * Zeugnisse and lets a write through to ZeugnisSchreiben only after the grades in the new document
 * pass the school's scale. Data moves from an old card to a new one by way of TFormularDaten:
 * ZeugnisDatenLesen collects it from the old document and ZeugnisDatenUebernehmen puts it into the
 * new one. The remaining functions place collected grades, learning fields and the page header
 * into a document in memory, which the caller then has to store.
 */
#include "reportcards/ZLZeugnisDokument.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "platform/db/Connection.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/NativeOutline.h"
#include "records/ZLMerge.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchueler.h"
#include "records/ZLWPT.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

// The two escapes are the UTF-8 bytes of "ü", so the text has to be decoded with fromUtf8, as
// ZeugniskopfEinsetzen does.
const char ZeugniskopfPlatzhalter[] = "<Zeugniskopf wird erst beim Druck eingef\xC3\xBCgt>";

namespace {
const QString kZeugnis = QStringLiteral("zeugnis");
const QString kKVZ = QStringLiteral("KVZ");

// Reads the columns by name, so a query passed here must select all those listed in
// kZeilenSpalten; a name missing from the record would silently give an empty or zero value.
TZeugnisZeile zeile(const QSqlRecord &r)
{
    TZeugnisZeile z;
    z.ID = r.value(QStringLiteral("ID")).toInt();
    z.SchuelerID = r.value(QStringLiteral("SchuelerID")).toInt();
    z.Schuljahr = r.value(QStringLiteral("Schuljahr")).toString();
    z.Halbjahr = r.value(QStringLiteral("Halbjahr")).toInt();
    z.Schulform = r.value(QStringLiteral("Schulform")).toString();
    z.Stufe = r.value(QStringLiteral("Stufe")).toString();
    z.Klasse = r.value(QStringLiteral("Klasse")).toString();
    z.Formulartyp = r.value(QStringLiteral("Formulartyp")).toString();
    z.Formular = r.value(QStringLiteral("Formular")).toString();
    z.MLock = r.value(QStringLiteral("MLock")).toBool();
    z.Zeugnisdaten = r.value(QStringLiteral("Zeugnisdaten")).toByteArray();
    return z;
}

const QString kZeilenSpalten =
    QStringLiteral("SELECT ID, SchuelerID, Schuljahr, Halbjahr, Schulform, Stufe, Klasse, Formulartyp, Formular, "
                   "MLock, Zeugnisdaten FROM Zeugnisse ");
} // namespace

// The starting year of a school year: "2023/2024" gives 2023. Text that does not begin with a
// number gives 0.
int SchuljahrZahl(const QString &schuljahr)
{
    bool ok = false;
    const int jahr = schuljahr.left(4).toInt(&ok);
    return ok ? jahr : 0;
}

// The half-year before the given one. The second half-year goes back to the first of the same
// school year; otherwise the year steps back too, so "2023/2024" with 1 gives "2022/2023" with 2.
void VorHalbjahr(const QString &schuljahr, int halbjahr, QString &vorSchuljahr, int &vorHalbjahr)
{
    if (halbjahr == 2) {
        vorSchuljahr = schuljahr;
        vorHalbjahr = 1;
        return;
    }
    const int jahr = SchuljahrZahl(schuljahr);
    vorSchuljahr = QString::number(jahr - 1) + QLatin1Char('/') + QString::number(jahr);
    vorHalbjahr = 2;
}

// --- repository

std::optional<TZeugnisZeile> TZeugnisRepository::loadById(int zid)
{
    db::Rows q = FDB.query(kZeilenSpalten + QStringLiteral("WHERE ID = :ZID"), {{QStringLiteral("ZID"), zid}});
    if (!q.next())
        return std::nullopt;
    return zeile(q.record());
}

std::optional<TZeugnisKopf> TZeugnisRepository::kopf(int zid)
{
    // The left join keeps a card whose pupil row is gone; its s.MLock is then null and counts as
    // not locked. Two columns are called MLock, which is why the values are taken by position and
    // the order of the list matters.
    db::Rows q = FDB.query(QStringLiteral("SELECT z.SchuelerID, z.MLock, s.MLock, z.Name, z.Vorname, z.Formulartyp,"
                                          " z.Schulform, z.Stufe"
                                          " FROM Zeugnisse z LEFT JOIN Schueler s ON s.ID = z.SchuelerID"
                                          " WHERE z.ID = :ID"),
                           {{QStringLiteral("ID"), zid}});
    if (!q.next())
        return std::nullopt;
    TZeugnisKopf k;
    k.SchuelerID = q.value(0).toInt();
    k.Formulartyp = q.value(5).toString();
    k.Skala = SkalaDerKarte(FDB, q.value(6).toString(), q.value(7).toInt());
    k.Schueler = q.value(4).toString() + QLatin1Char(' ') + q.value(3).toString();
    // The card's own lock is named first, so a card locked both ways reports only that one.
    if (q.value(1).toBool())
        k.Sperre = QStringLiteral("Zeugnis gesperrt");
    else if (q.value(2).toBool())
        k.Sperre = QStringLiteral("Sch\u00FCler gesperrt");
    return k;
}

// Of several cards for the same pupil and half-year the one with the lowest ID is returned.
std::optional<TZeugnisZeile> TZeugnisRepository::findBySidSjHj(int sid, const QString &schuljahr, int halbjahr)
{
    // Asked twice for every card a run creates: the statement is kept prepared.
    const std::optional<QSqlRecord> r = FDB.firstRow(kZeilenSpalten + QStringLiteral("WHERE SchuelerID = :SID AND Schuljahr = :SJ AND "
                                                                                     "Halbjahr = :HJ ORDER BY ID"),
                                                     {{QStringLiteral("SID"), sid},
                                                      {QStringLiteral("SJ"), schuljahr},
                                                      {QStringLiteral("HJ"), halbjahr}});
    if (!r)
        return std::nullopt;
    TZeugnisZeile z = zeile(*r);
    // The hook runs when z is already filled, so whatever it does to the stored card does not show
    // in the row returned here. loadDocumentData() calls it at the same point, which lets a caller
    // act between a read and the write that follows.
    if (NachDemLesen())
        NachDemLesen()(z.ID);
    return z;
}

// Only cards of form type KVZ are listed. Schuljahr is sorted as text, which puts years of the
// form "2022/2023" in the order of time.
QList<TZeugnisZeile> TZeugnisRepository::kartenVon(int sid, bool neuesteZuerst)
{
    const QString ordnung =
        neuesteZuerst ? QStringLiteral("Schuljahr DESC, Halbjahr DESC") : QStringLiteral("Schuljahr, Halbjahr");
    db::Rows q = FDB.query(kZeilenSpalten + QStringLiteral("WHERE SchuelerID = :SID AND Formulartyp = :Typ ORDER BY ") +
                               ordnung,
                           {{QStringLiteral("SID"), sid}, {QStringLiteral("Typ"), kKVZ}});
    QList<TZeugnisZeile> karten;
    while (q.next())
        karten << zeile(q.record());
    return karten;
}

std::function<void(int zid)> &TZeugnisRepository::NachDemLesen()
{
    static std::function<void(int)> hook;
    return hook;
}

QByteArray TZeugnisRepository::loadDocumentData(int zid)
{
    QByteArray data = GetZeugnisKVZAsString(FDB, zid);
    if (NachDemLesen())
        NachDemLesen()(zid);
    return data;
}

TKartenSchreibErgebnis TZeugnisRepository::schreiben(int zid, const QByteArray &gelesen, const wp::Document &doc)
{
    QString error;
    const QByteArray data = ZeugnisDokumentDaten(doc, &error);
    if (data.isEmpty()) {
        // The other overload, which normally clears this list, is not reached on this path;
        // without the clearing, fields rejected by an earlier write would still be listed.
        FAbgelehnt.clear();
        return {TKarteSchreiben::Ungueltig, error};
    }
    return schreiben(zid, gelesen, data);
}

TKartenSchreibErgebnis TZeugnisRepository::schreiben(int zid, const QByteArray &gelesen, const QByteArray &daten,
                                                     const db::Params &kopfSpalten, bool ersetzen)
{
    FAbgelehnt.clear();
    // The school's scale is read at the first write and kept for the later ones, so a run over
    // many cards asks for it once. A change to the scale in the database does not reach a
    // repository that has already written.
    if (!FSkala)
        FSkala = std::make_shared<TNotenskala>(TNotenskala::derSchule(FDB));
    // The card's scale by the form and level it will carry.
    const std::optional<QSqlRecord> stand = FDB.firstRow(
        QStringLiteral("SELECT Schulform, Stufe FROM Zeugnisse WHERE ID = :ZID"), {{QStringLiteral("ZID"), zid}});
    // A column the write itself carries goes before the stored one, so a card that changes its
    // level is checked against the scale of the new level. When the row is gone and the column is
    // not carried, the value is empty.
    const auto kopfWert = [&](const char *spalte, int nr) {
        return kopfSpalten.contains(QLatin1String(spalte)) ? kopfSpalten.value(QLatin1String(spalte))
                                                           : (stand ? stand->value(nr) : QVariant());
    };
    const TSkala kartenSkala = SkalaDerKarte(FDB, kopfWert("Schulform", 0).toString(), kopfWert("Stufe", 1).toInt());
    // Cheap first: the pupil is read only for a message.
    if (ZeugnisNotenPruefen(*FSkala, kartenSkala, daten, gelesen, QString(), 0, 0).isEmpty())
        return ZeugnisSchreiben(FDB, zid, gelesen, daten, kopfSpalten, ersetzen);
    const std::optional<QSqlRecord> z =
        FDB.firstRow(QStringLiteral("SELECT Name, Vorname, Schuljahr, Halbjahr FROM Zeugnisse WHERE ID = :ZID"),
                     {{QStringLiteral("ZID"), zid}});
    // The card is named where it stands (a move names the half-year it comes from);
    // a card gone meanwhile by the header the write carries.
    const auto wert = [&](const char *spalte, int nr) {
        return z ? z->value(nr) : kopfSpalten.value(QLatin1String(spalte));
    };
    // Without a row and without a carried name the message falls back to the card's ID, such as
    // "Zeugnis 17".
    const QString wer = z || kopfSpalten.contains(QStringLiteral("Name"))
                            ? wert("Name", 0).toString() + QStringLiteral(", ") + wert("Vorname", 1).toString()
                            : QStringLiteral("Zeugnis %1").arg(zid);
    const QString grund = ZeugnisNotenPruefen(*FSkala, kartenSkala, daten, gelesen, wer, SchuljahrZahl(wert("Schuljahr", 2).toString()),
                                              wert("Halbjahr", 3).toInt(), &FAbgelehnt)
                              .join(QLatin1Char('\n'));
    return {TKarteSchreiben::Ungueltig, grund};
}

// An empty result stands for failure, and callers test for just that. Error is optional and is
// written only on failure.
QByteArray ZeugnisDokumentDaten(const wp::Document &doc, QString *error)
{
    if (doc.isEmpty()) {
        if (error)
            *error = QStringLiteral("Das Zeugnisdokument ist leer.");
        return {};
    }
    // Our native text is UTF-8: pupil names outside any 8-bit code page survive.
    // It is checked as it is written against the document, so that no grade or text
    // is stored other than the document holds it (no second reading needed).
    QString why;
    QByteArray data = wp::writeNativeChecked(doc, &why);
    if (data.isEmpty() && error)
        *error = QStringLiteral("Das Zeugnisdokument lässt sich nicht wieder lesen: ") + why;
    return data;
}

// Data that is not rich text empties doc before returning false, so the caller does not go on with
// a document loaded earlier.
bool ZeugnisDokumentLaden(wp::Document &doc, const QByteArray &data, QString *error)
{
    if (!wp::isRichText(data)) {
        doc.clear();
        if (error)
            *error = data.isEmpty() ? QStringLiteral("Kein Zeugnisdokument gespeichert.")
                                    : QStringLiteral("Die gespeicherten Daten sind kein Zeugnisdokument.");
        return false;
    }
    return wp::load(doc, data, wp::Format::Auto, error);
}

// --- merge passes

namespace {
void feldLesen(const QString &feld, const QString &text, TFormularDaten &daten)
{
    // Fields named plain "Feld" carry no data name and are left out here as well as in
    // ZeugnisDatenFuellen.
    if (feld == QLatin1String("Feld"))
        return;
    const TZLFieldName name = SplitFieldName(feld);
    if (name.Scope == kZeugnis)
        daten.AddData(name.Data, text.trimmed());
}
} // namespace

void ZeugnisDatenLesen(wp::Document &doc, TFormularDaten &daten)
{
    AnkreuzTabellenLesen(doc, daten);
    for (const wp::Range &feld : wp::fields(doc))
        feldLesen(feld.name, feld.plainText(), daten);
}

// The outline gives tables and fields without building a document, which is the cheaper way. Data
// it cannot outline is loaded in full instead. If that fails too, daten stays as it was, with no
// error reported. Both ways read the tables before the fields.
void ZeugnisDatenLesen(const QByteArray &data, TFormularDaten &daten)
{
    if (const std::optional<wp::NativeOutline> karte = wp::outlineNative(data)) {
        AnkreuzTabellenLesen(*karte, daten);
        for (const wp::NativeOutline::Field &feld : karte->fields)
            feldLesen(feld.name, feld.text, daten);
        return;
    }
    wp::Document doc;
    if (ZeugnisDokumentLaden(doc, data) && !doc.isEmpty())
        ZeugnisDatenLesen(doc, daten);
}

int ZeugnisDatenFuellen(wp::Document &doc, const TFormularDaten &carrier, const ZeugnisFeldQuelle &eigene,
                        QStringList *fehler)
{
    // The first occurrence of a data name in the old document wins.
    QHash<QString, QString> getragen;
    // The first entry counts even when it is empty: with "" followed by "3" under one name, "" is
    // kept, and an empty carried value replaces nothing further down.
    for (const TFormularDatenfeld &f : carrier.Items)
        if (!getragen.contains(f.Name))
            getragen.insert(f.Name, f.Data);

    return wp::merge(doc, [&](const wp::Range &feld) -> std::optional<QString> {
        // Returning nullopt leaves a field as it is. That applies to the unnamed fields, to scopes
        // other than the three below, to unchanged text and to a field whose merging failed.
        if (feld.name == QLatin1String("Feld"))
            return std::nullopt;
        const TZLFieldName name = SplitFieldName(feld.name);
        const QString bereich = name.Scope.toLower();
        if (bereich != QLatin1String("schule") && bereich != QLatin1String("schueler") && bereich != kZeugnis)
            return std::nullopt;
        const QString alt = feld.plainText();
        try {
            QString text = MergeFieldText(feld.name, alt, QStringLiteral("\n"));
            // Three sources in rising priority for the card's own fields: the merge text, then the
            // caller's eigene, then the value carried over from the old card. If the merge gives
            // "", eigene gives "2" and the old card held "3", the field becomes "3". The scopes
            // schule and schueler take the merge text alone, so they show current data rather than
            // the old card's.
            if (bereich == kZeugnis) {
                if (eigene) {
                    if (std::optional<QString> neu = eigene(name.Data, text))
                        text = *neu;
                }
                const QString wert = getragen.value(name.Data);
                if (!wert.isEmpty())
                    text = wert;
            }
            if (text == alt)
                return std::nullopt;
            return NormalizeFieldText(text);
        } catch (const std::exception &e) {
            // The field keeps its text; the caller decides about the card.
            if (fehler)
                *fehler << feld.name + QStringLiteral(": ") + FehlerText(e);
            return std::nullopt;
        }
    });
}

// Transfers an old card's data completely, tables and fields. The result comes from the fields
// only; what was changed in tables is not part of it.
int ZeugnisDatenUebernehmen(wp::Document &doc, const TFormularDaten &carrier, const ZeugnisFeldQuelle &eigene,
                            QStringList *fehler)
{
    AnkreuzTabellenSchreiben(doc, carrier);
    return ZeugnisDatenFuellen(doc, carrier, eigene, fehler);
}

// --- grades on a card

namespace {
// The subject of a grade entry the scale does not know; empty for a known grade or
// any other entry.
QString unbekanntesFach(const TNotenskala &skala, TSkala kartenSkala, const TFormularDatenfeld &f)
{
    const QString fach = NotenfeldFach(f.Name);
    return fach.isEmpty() || skala.kennt(fach, f.Data, kartenSkala) ? QString() : fach;
}

// Whether the card's grade fields, read straight off its stored text, hold only
// grades the scale knows. Most cards do, and then the card need not be read as a
// whole; false says only that the whole reading must decide.
bool nurBekannteNoten(const TNotenskala &skala, TSkala kartenSkala, const QByteArray &daten)
{
    // Picks out only the grade fields of the scope zeugnis. No result means the text could not be
    // read this way, and the caller must read the card as a whole; an empty list means there is no
    // grade field and passes.
    const std::optional<QList<wp::NativeOutline::Field>> noten =
        wp::wantedFieldsNative(daten, [](const QString &feld) {
            const TZLFieldName name = SplitFieldName(feld);
            return name.Scope == kZeugnis && !NotenfeldFach(name.Data).isEmpty();
        });
    if (!noten)
        return false;
    TFormularDaten gelesen;
    for (const wp::NativeOutline::Field &feld : *noten)
        feldLesen(feld.name, feld.text, gelesen);
    return std::all_of(gelesen.Items.cbegin(), gelesen.Items.cend(),
                       [&](const TFormularDatenfeld &f) { return unbekanntesFach(skala, kartenSkala, f).isEmpty(); });
}
} // namespace

// Lists the grades on the stored cards of a form and level that the scale of that form and level
// does not know, one line for each grade. With an open scale there is nothing to compare, so the
// list is empty.
QStringList SkalaFremdeNoten(db::Connection &c, const QString &schulform, int stufe)
{
    const TSkala kartenSkala = SkalaDerKarte(c, schulform, stufe);
    if (kartenSkala == TSkala::Offen)
        return {};
    const TNotenskala skala = TNotenskala::derSchule(c);
    const QString form = schulform.simplified();
    QStringList zeilen;
    db::Rows r = c.query(QStringLiteral("SELECT Name, Vorname, Schulform, Zeugnisdaten FROM Zeugnisse WHERE Stufe = :S "
                                        "ORDER BY Name, Vorname, ID"),
                         {{QStringLiteral("S"), stufe}});
    while (r.next()) {
        // The form is compared here and not in the query, so that differences in spacing and
        // capitals do not hide a card.
        if (r.value(2).toString().simplified().compare(form, Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray daten = r.value(3).toByteArray();
        if (nurBekannteNoten(skala, kartenSkala, daten))
            continue;
        TFormularDaten gelesen;
        ZeugnisDatenLesen(daten, gelesen);
        const QString wer = r.value(0).toString().trimmed() + QStringLiteral(", ") + r.value(1).toString().trimmed();
        for (const TFormularDatenfeld &f : std::as_const(gelesen.Items))
            if (const QString fach = unbekanntesFach(skala, kartenSkala, f); !fach.isEmpty())
                zeilen << QStringLiteral("%1 %2 „%3“").arg(wer, fach, f.Data.trimmed());
    }
    return zeilen;
}

// Messages for the grades in daten that the scale does not know and that were not already on the
// card before. An unknown "x" that vorher holds under the same name is accepted; changed to "y" it
// is reported. This way an old card with odd grades can still be saved after other edits. felder,
// when given, receives the field names in the form Name@zeugnis.
QStringList ZeugnisNotenPruefen(const TNotenskala &skala, TSkala kartenSkala, const QByteArray &daten,
                                const QByteArray &vorher, const QString &schueler, int sj, int hj,
                                QStringList *felder)
{
    if (nurBekannteNoten(skala, kartenSkala, daten))
        return {};
    TFormularDaten neu;
    ZeugnisDatenLesen(daten, neu);
    std::optional<QHash<QString, QString>> alt;
    QStringList unbekannt;
    for (const TFormularDatenfeld &f : std::as_const(neu.Items)) {
        const QString fach = unbekanntesFach(skala, kartenSkala, f);
        if (fach.isEmpty())
            continue;
        // The earlier version is read at the first unknown grade and then reused, since reading a
        // whole card is the expensive part. With vorher empty the table stays empty and every
        // unknown grade is reported.
        if (!alt) {
            alt.emplace();
            TFormularDaten v;
            if (!vorher.isEmpty())
                ZeugnisDatenLesen(vorher, v);
            for (const TFormularDatenfeld &a : std::as_const(v.Items))
                alt->insert(a.Name, a.Data);
        }
        if (alt->contains(f.Name) && alt->value(f.Name) == f.Data)
            continue;
        const QString text = NoteUnbekanntText(skala, f.Data, fach, schueler, sj, hj, kartenSkala);
        // A grade that appears in several fields of one subject can give the same message; it is
        // shown once, while its fields are still listed separately below.
        if (!unbekannt.contains(text))
            unbekannt << text;
        const QString feld = f.Name + QLatin1Char('@') + kZeugnis;
        if (felder && !felder->contains(feld))
            *felder << feld;
    }
    return unbekannt;
}

// --- grade collection

int NotensammlungEinfuegen(db::Connection &c, wp::Document &doc, int sid, const QString &schuljahr,
                           int halbjahr, QStringList *abgelehnt)
{
    const TNotenskala skala = TNotenskala::derSchule(c);
    std::optional<TSkala> kartenSkala;
    QString schueler;
    db::Rows q = c.query(QStringLiteral("SELECT FachKZ, Note, Kurs, Text, FachName, Anmerkung FROM Notensammlung "
                                         "WHERE SchuelerID = :SID AND SJ = :SJ AND HJ = :HJ ORDER BY ID"),
                          {{QStringLiteral("SID"), sid},
                           {QStringLiteral("SJ"), SchuljahrZahl(schuljahr)},
                           {QStringLiteral("HJ"), halbjahr}});
    // Collected first, so a later row of a subject simply replaces an earlier one.
    QList<QPair<QString, QString>> felder;
    // Remarks go to bookmarks named A_ plus the subject code and not to fields, so they are
    // gathered apart.
    QList<QPair<QString, QString>> marken;
    // Replaces the text of a name already in the list and keeps its place, or appends a new pair.
    // It is called only for non-empty cells, apart from the last call in the loop: a first row
    // with grade 3 and a second with only a text leave the 3 standing.
    auto setze = [](QList<QPair<QString, QString>> &liste, const QString &name, const QString &text) {
        for (auto &p : liste) {
            if (p.first == name) {
                p.second = text;
                return;
            }
        }
        liste.append({name, text});
    };
    int zeilen = 0;
    while (q.next()) {
        ++zeilen;
        const QString kz = q.value(0).toString().trimmed();
        if (kz.isEmpty())
            continue;
        const QString kurs = q.value(2).toString();
        const QVariant textWert = q.value(3);
        // The column may hold text or a blob, depending on how the row was written; a blob is
        // taken as UTF-8.
        const QString text = textWert.typeId() == QMetaType::QByteArray ? QString::fromUtf8(textWert.toByteArray())
                                                                        : textWert.toString();
        const QString fach = q.value(4).toString();
        const QString anmerkung = q.value(5).toString();
        const QString z = QStringLiteral("@zeugnis");
        // True when the code is itself the name of a grade field. Such a value is also written to
        // the field of that name, without the Note_ prefix.
        const bool fehlzeit = NotenfeldFach(kz) == kz;
        QString note = q.value(1).toString();
        // The card's scale is asked only for a value one scale holds and the other not.
        bool bekannt = skala.kennt(kz, note, TSkala::Noten);
        // Both scales agree on most of what matters here: a value known to both or to neither
        // needs no lookup. Only when they differ is the card's scale fetched, once for all rows,
        // and it then decides.
        if (bekannt != skala.kennt(kz, note, TSkala::Punkte)) {
            if (!kartenSkala)
                kartenSkala = SkalaDerNotensammlung(c, sid, SchuljahrZahl(schuljahr), halbjahr);
            bekannt = skala.kennt(kz, note, *kartenSkala);
        }
        if (!bekannt) {
            if (schueler.isEmpty())
                schueler = NotenSchueler(c, sid);
            if (abgelehnt)
                *abgelehnt << NoteUnbekanntText(skala, note, kz, schueler, SchuljahrZahl(schuljahr), halbjahr,
                                                kartenSkala.value_or(TSkala::Noten));
            // Clearing the grade keeps it off the card; a valid grade from an earlier row of the
            // subject stays in place.
            note.clear();
        }
        if (!note.isEmpty())
            setze(felder, QStringLiteral("Note_") + kz + z, note);
        if (!kurs.isEmpty())
            setze(felder, QStringLiteral("Kurs_") + kz + z, kurs);
        if (!text.isEmpty())
            setze(felder, QStringLiteral("Text_") + kz + z, text);
        if (!fach.isEmpty())
            setze(felder, QStringLiteral("Fach_") + kz + z, fach);
        if (!anmerkung.isEmpty())
            setze(marken, QStringLiteral("A_") + kz, anmerkung);
        if (fehlzeit && bekannt)
            setze(felder, kz + z, note);
    }
    // Nothing touches the document before all rows are read, so each field is set once, with its
    // final text.
    for (const auto &[name, text] : std::as_const(felder))
        FieldSetText(doc, name, text);
    for (const auto &[name, text] : std::as_const(marken))
        BookmarkSetText(doc, name, text, false);
    return zeilen;
}

// --- learning fields

int LernfelderEinfuegen(wp::Document &doc, const TZLSchueler &schueler, const QString &lernfelder)
{
    // A pupil without a training occupation has no learning fields, and the document is left
    // unchanged.
    if (schueler.AusbildungsberufKZ.isEmpty())
        return 0;
    QStringList zeilen;
    schueler.GetLernfelder(zeilen, lernfelder);
    // The equals sign belongs to the key searched for, so that "LF1=" does not match the line of
    // LF10. A number without a line gives an empty text.
    auto wert = [&zeilen](int i) {
        const QString schluessel = QStringLiteral("LF%1=").arg(i);
        for (const QString &z : std::as_const(zeilen))
            if (z.startsWith(schluessel, Qt::CaseInsensitive))
                return z.mid(schluessel.size());
        return QString();
    };
    const QString kZ = QStringLiteral("@zeugnis");
    for (int i = 0; i < zeilen.size(); ++i) {
        const QString w = wert(i);
        FieldSetText(doc, QStringLiteral("Nr_LF%1").arg(i) + kZ, QString::number(i) + QLatin1Char('.'));
        // The value holds the title and the hours-like figure after it, parted by "#":
        // "LF3=Titel#80" puts "Titel" here and "80" into the Zeitrichtwert field. Without a "#"
        // the second part is empty.
        FieldSetText(doc, QStringLiteral("Bezeichnung_LF%1").arg(i) + kZ, w.section(QLatin1Char('#'), 0, 0));
        FieldSetText(doc, QStringLiteral("Zeitrichtwert_LF%1").arg(i) + kZ, w.section(QLatin1Char('#'), 1, 1));
    }
    return int(zeilen.size());
}

// --- header

bool ZeugniskopfEinsetzen(wp::Document &doc, TZeugniskopfArt art, const QString &eigenerKopf)
{
    if (art == TZeugniskopfArt::Formular)
        return true;
    wp::Document kopf;
    if (art == TZeugniskopfArt::BeimDruck) {
        wp::Builder(kopf).text(QString::fromUtf8(ZeugniskopfPlatzhalter));
    } else {
        const QByteArray data = eigenerKopf.toUtf8();
        // A header that is blank, unreadable or empty after loading returns false before
        // replacePart runs, so doc still has its previous header.
        if (eigenerKopf.trimmed().isEmpty() || !wp::load(kopf, data, wp::Format::Auto) || kopf.isEmpty())
            return false;
    }
    doc.replacePart(wp::Part::FirstHeader, kopf);
    return true;
}
