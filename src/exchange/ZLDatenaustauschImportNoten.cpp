#include "exchange/ZLDatenaustauschImportTeil.h"

#include "core/Progini.h"
#include "core/fZLDBServerLoginDaten.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "grades/ZLNotensammlung.h"
#include "grades/ZLNotensammlungZeugnis.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Tables.h"
#include "records/Formulardaten.h"
#include "records/ZLWPT.h"
#include "records/ZLSchuleHelpers.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QHash>
#include <algorithm>

using namespace austausch;

namespace {

const QString kZ = QStringLiteral("@zeugnis");

// The card's value under a name NotensammlungFeldname gives: a check-box table,
// a remark bookmark or a field (its name found without regard to case, as the
// rows fill it).
QString kartenWert(const wp::Document &doc, const QString &name, const QHash<QString, QString> &feldnamen)
{
    if (name.startsWith(QLatin1String("AKTB_")))
        return AnkreuzfelderToText(doc, name);
    if (name.startsWith(QLatin1String("A_")))
        return BookmarkGetText(doc, name, false);
    return wp::fieldText(doc, feldnamen.value(name.toLower(), name)).value_or(QString());
}

QString kurz(const QString &text)
{
    const QString t = text.simplified();
    return QStringLiteral("„") + (t.size() > 40 ? t.left(40) + QStringLiteral("…") : t) + QStringLiteral("“");
}

// A part of a grade-collection row as a teacher reads it: "Note Deutsch", "Text MA".
QString teilText(const TNotensammlungZeile &z, QString TNotensammlungZeile::*teil)
{
    const QString fach = z.FachName.trimmed().isEmpty() ? z.FachKZ : z.FachName.trimmed();
    const QString art = teil == &TNotensammlungZeile::Note       ? QStringLiteral("Note")
                        : teil == &TNotensammlungZeile::Kurs     ? QStringLiteral("Kurs")
                        : teil == &TNotensammlungZeile::Text     ? QStringLiteral("Text")
                        : teil == &TNotensammlungZeile::FachName ? QStringLiteral("Fachbezeichnung")
                                                                 : QStringLiteral("Anmerkung");
    return art + QLatin1Char(' ') + fach;
}

// Whether the card has the place a part of a row goes to (a field, a remark
// bookmark, a check-box table).
bool kartenFeldDa(const wp::Document &doc, const QString &name, const QHash<QString, QString> &feldnamen)
{
    if (name.startsWith(QLatin1String("AKTB_")))
        return !wp::tablesNamed(doc, name).isEmpty();
    if (name.startsWith(QLatin1String("A_")))
        return wp::bookmarkNames(doc, name).contains(name, Qt::CaseInsensitive);
    return feldnamen.contains(name.toLower());
}

// Whether a row's value and the card's say the same: an absence by its count
// ("02" and "2" alike), everything else as text.
bool gleich(const QString &fachKZ, const QString &wert, const QString &karte)
{
    if (IstFehlzeitenKZ(fachKZ)) {
        bool a = false, b = false;
        const int n = wert.trimmed().toInt(&a), m = karte.trimmed().toInt(&b);
        if (a && b)
            return n == m;
    }
    return karte.simplified() == wert.simplified();
}

// A grade-collection row on a card that came whole with this file: each field the
// card holds keeps what the teacher finished, and each value of the row it does not
// take is named in behalten ("Note Deutsch „3“ (im Zeugnis „1“)"); each empty field
// takes the row's value, named in gefuellt ("Note MA „2“ (im Zeugnis leer)"). A part
// whose place the card lacks (the subject's name on a card that prints none) is not
// judged; an absence is judged by its count alone, a conduct grade only by whether
// its text is there. What is filled goes into doc. Returns whether the row had an
// empty field to fill, in *gelungen whether the card took it, and in *keinFeld
// whether the card has no place for any part of it (a subject under another code).
bool leereFelderFuellen(wp::Document &doc, const TNotensammlungZeile &z, const QHash<QString, QString> &feldnamen,
                        QStringList &behalten, QStringList &gefuellt, bool *gelungen, bool *keinFeld)
{
    TNotensammlungZeile fuellen = z;
    bool etwas = false;
    *keinFeld = true;
    // An absence and a conduct grade are their row's grade alone; the rest of such a
    // row names the entry and has no place of its own on the card.
    const bool nurNote = IstFehlzeitenKZ(z.FachKZ) || z.FachKZ == QLatin1String("KZ-AV") ||
                         z.FachKZ == QLatin1String("KZ-SV");
    const bool verhalten = nurNote && !IstFehlzeitenKZ(z.FachKZ);
    for (QString TNotensammlungZeile::*teil : {&TNotensammlungZeile::Note, &TNotensammlungZeile::Kurs,
                                               &TNotensammlungZeile::Text, &TNotensammlungZeile::FachName,
                                               &TNotensammlungZeile::Anmerkung}) {
        const QString wert = z.*teil;
        if (wert.isEmpty())
            continue;
        if (nurNote && teil != &TNotensammlungZeile::Note) {
            fuellen.*teil = QString();
            continue;
        }
        // The field the part goes to, as the filling itself names it.
        TNotensammlungZeile nur;
        nur.FachKZ = z.FachKZ;
        nur.*teil = wert;
        const QString name = NotensammlungFeldname(nur);
        if (!kartenFeldDa(doc, name, feldnamen)) {
            fuellen.*teil = QString();
            continue;
        }
        *keinFeld = false;
        const QString karte = kartenWert(doc, name, feldnamen);
        const bool leer = name.startsWith(QLatin1String("AKTB_")) ? !karte.contains(QLatin1Char('X'))
                                                                  : karte.trimmed().isEmpty();
        if (leer) {
            gefuellt << teilText(z, teil) + QLatin1Char(' ') + kurz(wert) + QStringLiteral(" (im Zeugnis leer)");
            etwas = true;
            continue;
        }
        fuellen.*teil = QString();
        // A conduct text was chosen by its grade: the card's text is not that grade's letter.
        if (!verhalten && !gleich(z.FachKZ, wert, karte))
            behalten << teilText(z, teil) + QLatin1Char(' ') + kurz(wert) + QStringLiteral(" (im Zeugnis ") +
                            kurz(karte) + QLatin1Char(')');
    }
    *gelungen = etwas && NotensammlungInDokument(doc, {fuellen}, {}) > 0;
    return etwas;
}

} // namespace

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
    // file is read. His lock is read once for his rows of a half-year, and each
    // row's write checks it again in the statement that writes.
    TNotensammlungRepository repo(FSchule);
    // A pupil's rows of a half-year come together: his lock and his entries of that
    // half-year are read once for them.
    struct {
        int sid = -1, sj = 0, hj = 0;
        bool gesperrt = false;
    } gruppe;
    QHash<QDate, QDateTime> mitternacht;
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
        // The texts bounded to their columns before anything is written, the same on every engine.
        db::Params texte;
        for (const char *spalte : {"FachKZ", "FachName", "Note", "Kurs", "Anmerkung", "Lehrer"})
            texte.insert(QLatin1String(spalte), text(r, spalte));
        if (!begrenzen(QStringLiteral("Notensammlung"), texte, {QStringLiteral("FachKZ")}, zeile))
            return false;
        TNotenEingang e;
        e.FachName = texte.value(QStringLiteral("FachName")).toString();
        e.Note = texte.value(QStringLiteral("Note")).toString();
        e.Kurs = texte.value(QStringLiteral("Kurs")).toString();
        e.Anmerkung = texte.value(QStringLiteral("Anmerkung")).toString();
        e.Text = textWert(wert(r, "Text"));
        e.Lehrer = texte.value(QStringLiteral("Lehrer")).toString();
        for (auto [spalte, ziel] : {std::pair{"Art", &e.Art}, std::pair{"Block", &e.Block},
                                    std::pair{"Wertung", &e.Wertung}})
            if (!wert(r, spalte).isNull())
                *ziel = wert(r, spalte).toInt();
        const QDate d = AustauschDatum(wert(r, "Datum"));
        if (d.isValid()) {
            // A local time costs a time-zone lookup; a file's entries share few days.
            auto m = mitternacht.constFind(d);
            if (m == mitternacht.constEnd())
                m = mitternacht.insert(d, QDateTime(d, QTime(0, 0)));
            e.Datum = *m;
        }
        // A row that brings what the entry holds as read is taken without a write:
        // what another machine saves meanwhile stays, and nothing needs saying.
        if (repo.unveraendert(sid, sj, hj, text(r, "FachKZ"), e, false)) {
            if (FZeilen.aufnehmen())
                log(zeile);
            return true;
        }
        // An entry read with his rows is written by one statement, while it holds what
        // was read and the pupil is not locked.
        bool geschrieben = false;
        if (!speichern(QStringLiteral("Fehler ") + zeile,
                       [&] { geschrieben = repo.mergeWieGelesen(sid, sj, hj, text(r, "FachKZ"), e, false); },
                       QString(), true))
            return false;
        if (geschrieben) {
            if (FZeilen.aufnehmen())
                log(zeile);
            return true;
        }
        // A new entry, or one another machine changed or locked since: a lock set on
        // another machine since his rows began holds for what is written.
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
        // A card that came whole with this file holds what the teacher finished on it:
        // her grade collection, often older, changes no field she filled, and each of
        // its values the card does not hold is named; a field she left empty it fills.
        const bool ausDatei = FKartenAusDatei.contains(TKartenSchluessel{sid, sj, halbjahr});
        QHash<QString, QString> feldnamen;
        if (ausDatei)
            for (const QString &n : wp::fieldNames(doc))
                feldnamen.insert(n.toLower(), n);
        int eingetragen = 0;
        // The empty fields of a card from this file that the collection filled, said
        // with the child's one line once the card is stored.
        QStringList gefuelltAlle;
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
                if (ausDatei) {
                    QStringList behalten, gefuellt;
                    bool gelungen = false, keinFeld = false;
                    const bool leeres = leereFelderFuellen(doc, z, feldnamen, behalten, gefuellt, &gelungen, &keinFeld);
                    if (keinFeld) {
                        uebersprungen(QStringLiteral("Feld fehlt im Zeugnis: ") + NotensammlungFeldname(z), zeile);
                        continue;
                    }
                    if (leeres) {
                        if (gelungen) {
                            ++eingetragen;
                            gefuelltAlle << gefuellt;
                        } else {
                            uebersprungen(QStringLiteral("Feld fehlt im Zeugnis: ") + NotensammlungFeldname(z), zeile);
                        }
                    }
                    if (!behalten.isEmpty())
                        uebersprungen(QStringLiteral("Zeugnis vollständig aus dieser Datei eingelesen – Eintrag der "
                                                     "Notensammlung nicht eingetragen: ") +
                                          behalten.join(QStringLiteral("; ")),
                                      zeile);
                    continue;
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
        if (!speichern(QStringLiteral("Fehler ") + zeile, [&] {
                const TKartenSchreibErgebnis geschrieben = karten.schreiben(zid, gelesen, doc);
                if (!geschrieben.geschrieben())
                    throw db::Error(db::ErrorCode::General, geschrieben.Grund);
            }))
            return false;
        if (!gefuelltAlle.isEmpty())
            log(QStringLiteral("Eingetragen (Zeugnis vollständig aus dieser Datei eingelesen – leeres Feld aus der "
                               "Notensammlung gefüllt: ") +
                gefuelltAlle.join(QStringLiteral("; ")) + QStringLiteral("): ") + zeile);
        else if (FZeilen.aufnehmen())
            log(zeile);
        return true;
    }, vorher);
}
