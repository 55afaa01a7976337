#include "records/ZLSchuelerZuordnung.h"

#include <QSqlQuery>
#include <QUuid>
#include <algorithm>

QDate AustauschDatum(const QVariant &value)
{
    if (value.isNull())
        return {};
    QDate d = value.toDate();
    if (!d.isValid()) {
        // Timestamps and texts with a time part
        const QString text = value.toString().trimmed();
        d = QDate::fromString(text.left(10), Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
    }
    return d.isValid() && d > QDate(1899, 12, 31) ? d : QDate();
}

QString SchuelerNamenSchluessel(const QString &name, const QString &vorname)
{
    const auto falten = [](const QString &t) {
        return t.normalized(QString::NormalizationForm_C).simplified().toCaseFolded();
    };
    return falten(name) + QLatin1Char('\x1f') + falten(vorname);
}

void TSchuelerIdentitaet::Ergaenzen(const TSchuelerIdentitaet &kopie)
{
    if (Name.trimmed().isEmpty() && Vorname.trimmed().isEmpty()) {
        *this = kopie;
        return;
    }
    // Another pupil's copy must not lend its birth date.
    if (SchuelerNamenSchluessel(Name, Vorname) != SchuelerNamenSchluessel(kopie.Name, kopie.Vorname))
        return;
    if (!Geburtsdatum.isValid())
        Geburtsdatum = kopie.Geburtsdatum;
    if (Geschlecht.isEmpty())
        Geschlecht = kopie.Geschlecht;
    if (Geburtsort.isEmpty())
        Geburtsort = kopie.Geburtsort;
}

QString TSchuelerIdentitaet::Text() const
{
    return Name + QStringLiteral(", ") + Vorname +
           (Geburtsdatum.isValid() ? QStringLiteral(" (geb. ") + Geburtsdatum.toString(QStringLiteral("dd.MM.yyyy")) +
                                         QLatin1Char(')')
                                   : QStringLiteral(" (ohne Geburtsdatum)"));
}

TSchuelerIdentitaet SchuelerIdentitaetAus(const QVariant &name, const QVariant &vorname, const QVariant &geschlecht,
                                          const QVariant &geburtsort, const QVariant &geburtsdatum)
{
    const auto text = [](const QVariant &v) {
        return (v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString()).trimmed();
    };
    TSchuelerIdentitaet w;
    w.Name = text(name);
    w.Vorname = text(vorname);
    w.Geschlecht = text(geschlecht);
    w.Geburtsort = text(geburtsort);
    w.Geburtsdatum = AustauschDatum(geburtsdatum);
    return w;
}

TSchuelerIdentitaet SchuelerIdentitaetAus(const QSqlRecord &zeile, const QString &name, const QString &vorname,
                                          const QString &geschlecht, const QString &geburtsort,
                                          const QString &geburtsdatum)
{
    const auto wert = [&zeile](const QString &spalte) {
        const int i = spalte.isEmpty() ? -1 : zeile.indexOf(spalte);
        return i >= 0 ? zeile.value(i) : QVariant();
    };
    return SchuelerIdentitaetAus(wert(name), wert(vorname), wert(geschlecht), wert(geburtsort), wert(geburtsdatum));
}

bool SchuelerGesperrt(db::Connection &schule, qint64 schuelerID)
{
    // Asked for every row of a file: a statement the connection keeps prepared.
    const std::optional<QSqlRecord> r = schule.firstRow(QStringLiteral("SELECT MLock FROM Schueler WHERE ID=:ID"),
                                                        {{QStringLiteral("ID"), schuelerID}});
    return r && !r->value(0).isNull() && r->value(0).toBool();
}

QString TSchuelerHinweise::Text() const
{
    QStringList teile;
    if (!Klasse.trimmed().isEmpty())
        teile << QStringLiteral("Klasse ") + Klasse.trimmed();
    if (Stufe > 0)
        teile << QStringLiteral("Stufe ") + QString::number(Stufe);
    if (SNR > 0)
        teile << QStringLiteral("Nr. ") + QString::number(SNR);
    return teile.join(QStringLiteral(", "));
}

namespace {

// What of the file's word contradicts the pupil's own row; empty when nothing does.
QString widerspruch(const TSchuelerHinweise &datei, const TSchuelerHinweise &hier)
{
    const auto falten = [](const QString &t) { return t.normalized(QString::NormalizationForm_C).simplified().toCaseFolded(); };
    TSchuelerHinweise d, h;
    if (!datei.Klasse.trimmed().isEmpty() && !hier.Klasse.trimmed().isEmpty() &&
        falten(datei.Klasse) != falten(hier.Klasse)) {
        d.Klasse = datei.Klasse;
        h.Klasse = hier.Klasse;
    }
    if (datei.Stufe > 0 && hier.Stufe > 0 && datei.Stufe != hier.Stufe) {
        d.Stufe = datei.Stufe;
        h.Stufe = hier.Stufe;
    }
    if (datei.SNR > 0 && hier.SNR > 0 && datei.SNR != hier.SNR) {
        d.SNR = datei.SNR;
        h.SNR = hier.SNR;
    }
    if (d.leer())
        return QString();
    return QStringLiteral("Datei: ") + d.Text() + QStringLiteral(", hier: ") + h.Text();
}

// Whether the file's class, level or number names the pupil's own.
bool bestaetigt(const TSchuelerHinweise &datei, const TSchuelerHinweise &hier)
{
    const auto falten = [](const QString &t) { return t.normalized(QString::NormalizationForm_C).simplified().toCaseFolded(); };
    return (!datei.Klasse.trimmed().isEmpty() && falten(datei.Klasse) == falten(hier.Klasse)) ||
           (datei.Stufe > 0 && datei.Stufe == hier.Stufe) || (datei.SNR > 0 && datei.SNR == hier.SNR);
}

} // namespace

namespace {

QString guidSchluessel(const QString &guid)
{
    return guid.trimmed().toUpper();
}

// A name with its letters folded to their base ("Yılmaz" and "Yilmaz" alike):
// only to confirm the pupil a GUID or ID names, never to find one.
QString grundform(const QString &name)
{
    const QString zerlegt = name.normalized(QString::NormalizationForm_D).simplified().toCaseFolded();
    QString out;
    out.reserve(zerlegt.size());
    for (const QChar c : zerlegt) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // Letters that carry their mark inside and so do not decompose.
        switch (c.unicode()) {
        case 0x0131: out += QLatin1Char('i'); break; // dotless i
        case 0x0142: out += QLatin1Char('l'); break; // l with stroke
        case 0x00F8: out += QLatin1Char('o'); break; // o with stroke
        case 0x0111: out += QLatin1Char('d'); break; // d with stroke
        case 0x00E6: out += QLatin1String("ae"); break;
        case 0x0153: out += QLatin1String("oe"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString TSchuelerTreffer::UmbenanntText(const TSchuelerIdentitaet &wer) const
{
    if (!Hier)
        return QString();
    return QStringLiteral("Hinweis: %1 in der Datei ist hier %2 (gleiche Schüler-ID)").arg(wer.Text(), Hier->Text());
}

TSchuelerZuordnung::TSchuelerZuordnung(db::Connection &schule, const QString &tabelle) : FTabelle(tabelle)
{
    if (tabelle.compare(QLatin1String("Schueler"), Qt::CaseInsensitive) == 0) {
        FSpalten = {QStringLiteral("Klasse"), QStringLiteral("Stufe"), QStringLiteral("SNR"), QStringLiteral("GUID")};
    } else {
        const QStringList da = schule.columns(tabelle);
        for (const char *c : {"Klasse", "Stufe", "SNR", "GUID"})
            FSpalten << (da.contains(QLatin1String(c), Qt::CaseInsensitive) ? QLatin1String(c) : QLatin1String("NULL"));
    }
    lesen(schule);
    FStand = FPersonen.isEmpty() ? 0 : *std::max_element(FPersonen.keyBegin(), FPersonen.keyEnd());
}

void TSchuelerZuordnung::Nachladen(db::Connection &schule)
{
    lesen(schule);
}

void TSchuelerZuordnung::lesen(db::Connection &schule)
{
    // Again only the rows added since the first read; those known stay as read.
    db::Rows q = FStand ? schule.query(QStringLiteral("SELECT ID, Name, Vorname, Geburtsdatum, %1 FROM %2 WHERE ID>:Stand "
                                                      "ORDER BY ID")
                                           .arg(FSpalten.join(QStringLiteral(", ")), FTabelle),
                                       {{QStringLiteral("Stand"), *FStand}})
                        : schule.query(QStringLiteral("SELECT ID, Name, Vorname, Geburtsdatum, %1 FROM %2 ORDER BY ID")
                                           .arg(FSpalten.join(QStringLiteral(", ")), FTabelle));
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (FPersonen.contains(id))
            continue;
        TSchuelerIdentitaet wer;
        wer.Name = q.value(1).toString();
        wer.Vorname = q.value(2).toString();
        wer.Geburtsdatum = AustauschDatum(q.value(3));
        Neu(id, wer, TSchuelerHinweise{q.value(4).toString(), q.value(5).toInt(), q.value(6).toInt()},
            q.value(7).toString());
    }
}

void TSchuelerZuordnung::Neu(int id, const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                             const QString &guid)
{
    FNamen[SchuelerNamenSchluessel(wer.Name, wer.Vorname)].append({id, wer.Geburtsdatum, hinweise});
    const QString g = guidSchluessel(guid);
    FPersonen.insert(id, {wer, g});
    if (!g.isEmpty())
        FGuids[g].append(id);
}

bool TSchuelerZuordnung::GuidVorhanden(const QString &guid) const
{
    const QString g = guidSchluessel(guid);
    return !g.isEmpty() && FGuids.contains(g);
}

bool TSchuelerZuordnung::GuidUebernehmen(db::Connection &schule, const TSchuelerTreffer &t,
                                         const TSchuelerHerkunft &h)
{
    // A file of this database carries GUIDs it gave itself: nothing to learn.
    const QString g = guidSchluessel(h.GUID);
    if (!t.gefunden() || h.EigeneDatei || g.isEmpty() || FGuids.contains(g) ||
        FTabelle.compare(QLatin1String("Schueler"), Qt::CaseInsensitive) != 0)
        return false;
    const auto p = FPersonen.find(t.ID);
    if (p == FPersonen.end())
        return false;
    // Over the GUID as read, and never on a locked pupil: another machine may
    // have named, locked or deleted him since the pupils were read.
    db::Params w{{QStringLiteral("G"), g}, {QStringLiteral("S"), t.ID}, {QStringLiteral("F"), false}};
    if (!p->GUID.isEmpty())
        w.insert(QStringLiteral("A"), p->GUID);
    if (schule.exec(QStringLiteral("UPDATE Schueler SET GUID=:G WHERE ID=:S AND (MLock IS NULL OR MLock=:F) AND ") +
                        (p->GUID.isEmpty() ? QStringLiteral("(GUID IS NULL OR TRIM(GUID)='')")
                                           : QStringLiteral("UPPER(TRIM(GUID))=:A")),
                    w) != 1)
        return false;
    if (!p->GUID.isEmpty()) {
        QList<int> &alt = FGuids[p->GUID];
        alt.removeAll(t.ID);
        if (alt.isEmpty())
            FGuids.remove(p->GUID);
    }
    p->GUID = g;
    FGuids[g].append(t.ID);
    return true;
}

std::optional<int> TSchuelerZuordnung::herkunft(const TSchuelerHerkunft &h, bool &perGuid) const
{
    perGuid = true;
    const QString guid = guidSchluessel(h.GUID);
    if (!guid.isEmpty()) {
        const QList<int> ids = FGuids.value(guid);
        if (ids.size() == 1)
            return ids.first();
        if (ids.contains(int(h.ID)))
            return int(h.ID);
    }
    perGuid = false;
    // Another database's number says nothing here unless the row's GUID stands
    // beside it.
    if (h.ID <= 0 || (!h.EigeneDatei && guid.isEmpty()))
        return std::nullopt;
    const auto p = FPersonen.constFind(int(h.ID));
    if (p == FPersonen.constEnd())
        return std::nullopt;
    // A GUID on both sides must agree: the same number is another child in
    // another database.
    if (!guid.isEmpty() && !p->GUID.isEmpty() && guid != p->GUID)
        return std::nullopt;
    return int(h.ID);
}

TSchuelerTreffer TSchuelerZuordnung::Suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                                            const TSchuelerHerkunft &herkunftDatei) const
{
    bool perGuid = false;
    const std::optional<int> id = herkunft(herkunftDatei, perGuid);
    if (!id)
        return Suchen(wer, hinweise); // row 5
    TSchuelerTreffer t;
    if (wer.Name.trimmed().isEmpty() || wer.Vorname.trimmed().isEmpty()) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Name oder Vorname fehlt");
        return t;
    }
    const TSchuelerIdentitaet &hier = FPersonen.value(*id).Wer;
    // Row 3's test: the child confirms the number. Names confirm with their
    // letters folded to the base, so a name corrected only in its letters
    // still does; as written they decide whether the row is P to the letter.
    const auto exakt = [](const QString &n) { return SchuelerNamenSchluessel(n, QString()); };
    const bool nameExakt = exakt(hier.Name) == exakt(wer.Name);
    const bool vornameExakt = exakt(hier.Vorname) == exakt(wer.Vorname);
    const bool name = grundform(hier.Name) == grundform(wer.Name);
    const bool vorname = grundform(hier.Vorname) == grundform(wer.Vorname);
    const bool datum = hier.Geburtsdatum.isValid() && hier.Geburtsdatum == wer.Geburtsdatum;
    // A number is only a number: where both sides know the birth date, it
    // must be his (two databases may give the same new number to two children).
    const bool datumWiderspricht =
        wer.Geburtsdatum.isValid() && hier.Geburtsdatum.isValid() && wer.Geburtsdatum != hier.Geburtsdatum;
    const bool bestaetigt =
        ((name && vorname) || (datum && (name || vorname))) && (perGuid || !datumWiderspricht);
    // A number alone may be another database's: unconfirmed, the name decides (row 4).
    if (!perGuid && !bestaetigt)
        return Suchen(wer, hinweise);
    const QString woher = perGuid ? QStringLiteral("die GUID") : QStringLiteral("die Schüler-ID");
    // Row 2: another pupil here has the row's names and P has not, with or
    // without a birth date (twins differ in the first name only); or the row
    // is, to the letter, another pupil here and not P (where it is both, as
    // for two pupils of one name without birth dates, the number is what
    // tells them apart).
    const QString schluessel = SchuelerNamenSchluessel(wer.Name, wer.Vorname);
    const bool namenP = nameExakt && vornameExakt;
    const bool genauP = namenP && hier.Geburtsdatum == wer.Geburtsdatum;
    const QList<Kandidat> namensgleiche = FNamen.value(schluessel);
    const Kandidat *q = nullptr;
    for (const Kandidat &k : namensgleiche) {
        if (k.ID == *id)
            continue;
        if (k.Geburtsdatum == wer.Geburtsdatum && !genauP) {
            q = &k; // the row to the letter: named first
            break;
        }
        if (!namenP && !q)
            q = &k;
    }
    if (q) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler nicht eindeutig: %1 gehört hier zu %2, %3 zu %4")
                      .arg(woher, hier.Text(),
                           q->Geburtsdatum == wer.Geburtsdatum ? QStringLiteral("Name und Geburtsdatum")
                                                               : QStringLiteral("der Name"),
                           FPersonen.value(q->ID).Wer.Text());
        return t;
    }
    // Row 4: a GUID of a pupil whom nothing of the row confirms.
    if (!bestaetigt) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler nicht eindeutig: %1 gehört hier zu %2, Name und Geburtsdatum passen nicht")
                      .arg(woher, hier.Text());
        return t;
    }
    t.art = TSchuelerTreffer::Gefunden;
    t.ID = *id;
    t.PerHerkunft = true;
    if (!namenP || datumWiderspricht)
        t.Hier = hier;
    return t;
}

TSchuelerTreffer TSchuelerZuordnung::Suchen(const TSchuelerIdentitaet &wer) const
{
    return Suchen(wer, TSchuelerHinweise{});
}

TSchuelerTreffer TSchuelerZuordnung::Suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise) const
{
    TSchuelerTreffer t;
    const QString name = wer.Name.trimmed();
    const QString vorname = wer.Vorname.trimmed();
    if (name.isEmpty() || vorname.isEmpty()) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Name oder Vorname fehlt");
        return t;
    }
    // A header line read as data names no pupil.
    if (name.toUpper() == QLatin1String("NAME") || vorname.toUpper() == QLatin1String("VORNAME")) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Kopfzeile, kein Schüler");
        return t;
    }
    const QList<Kandidat> kandidaten = FNamen.value(SchuelerNamenSchluessel(name, vorname));
    if (kandidaten.isEmpty()) {
        t.Grund = QStringLiteral("Schüler nicht gefunden");
        return t;
    }
    if (!wer.Geburtsdatum.isValid()) {
        if (kandidaten.size() == 1) {
            // The name alone is no proof: whatever else the file knows must fit.
            const QString gegen = widerspruch(hinweise, kandidaten.first().Hinweise);
            if (!gegen.isEmpty()) {
                t.art = TSchuelerTreffer::Unsicher;
                t.Grund = QStringLiteral("Schüler nicht eindeutig: Geburtsdatum fehlt, ") + gegen;
                return t;
            }
            // Grades, texts or a card need more than the name (row 5h).
            if (hinweise.Noten && !bestaetigt(hinweise, kandidaten.first().Hinweise)) {
                t.art = TSchuelerTreffer::Unsicher;
                t.Grund = QStringLiteral("Schüler nicht eindeutig: Geburtsdatum fehlt, nichts in der Datei bestätigt ihn");
                return t;
            }
            t.art = TSchuelerTreffer::Gefunden;
            t.ID = kandidaten.first().ID;
            return t;
        }
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler nicht eindeutig: %1 Schüler dieses Namens, Geburtsdatum fehlt")
                      .arg(kandidaten.size());
        return t;
    }
    QList<int> gleich;
    bool ohneDatum = false;
    for (const Kandidat &k : kandidaten) {
        if (k.Geburtsdatum == wer.Geburtsdatum)
            gleich << k.ID;
        else if (!k.Geburtsdatum.isValid())
            ohneDatum = true;
    }
    if (gleich.size() == 1) {
        t.art = TSchuelerTreffer::Gefunden;
        t.ID = gleich.first();
    } else if (gleich.size() > 1) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler mehrfach vorhanden");
    } else if (ohneDatum) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler nicht eindeutig: Schüler dieses Namens ohne Geburtsdatum vorhanden");
    } else {
        t.art = TSchuelerTreffer::AnderesGeburtsdatum;
        t.Grund = QStringLiteral("Schüler nicht gefunden: Schüler dieses Namens mit anderem Geburtsdatum vorhanden");
    }
    return t;
}
