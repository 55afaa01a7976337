/*
 * Carries grade-collection entries into a report-card document and reads them back out of one,
 * working on the document alone and not on the database. The subject code decides the route:
 * check-box tables, absence counts and conduct grades each have their own, and other codes fill up
 * to four fields and a bookmark. Writing and the field names given for messages test the code in
 * the same order, so a new kind of code has to be added to both. Reading goes by the field names
 * found in the document instead, then by its check-box tables.
 */
#include "grades/ZLNotensammlungZeugnis.h"

#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"

#include <QHash>

namespace {
const QString kZ = QStringLiteral("@zeugnis");
const QString kAktb = QStringLiteral("AKTB_");
} // namespace

// The comparison is exact and case-sensitive: "FTG" matches, "ftg" does not and is handled as an
// ordinary subject code.
bool IstFehlzeitenKZ(const QString &fachKZ)
{
    static const QStringList codes = {QStringLiteral("FTG"), QStringLiteral("FTGE"), QStringLiteral("FTGUE"),
                                      QStringLiteral("FST"), QStringLiteral("FSTE"), QStringLiteral("FSTUE"),
                                      QStringLiteral("VSP"), QStringLiteral("VSPE"), QStringLiteral("VSPUE")};
    return codes.contains(fachKZ);
}

// Names are built with the row's own spelling of the code, without looking at a document: a row
// "de" is reported as "Note_de@zeugnis" even where the card's field is "Note_DE@zeugnis".
QString NotensammlungFeldname(const TNotensammlungZeile &z)
{
    const QString kz = z.FachKZ;
    const QString zeugnis = QStringLiteral("@zeugnis");
    if (kz.startsWith(kAktb))
        return kz;
    if (IstFehlzeitenKZ(kz))
        return kz + zeugnis;
    if (kz == QLatin1String("KZ-AV"))
        return QStringLiteral("Text_Arbeitsverhalten") + zeugnis;
    if (kz == QLatin1String("KZ-SV"))
        return QStringLiteral("Text_Sozialverhalten") + zeugnis;
    QStringList felder;
    const std::pair<const char *, const QString *> werte[] = {
        {"Note_", &z.Note}, {"Kurs_", &z.Kurs}, {"Text_", &z.Text}, {"Fach_", &z.FachName}};
    for (const auto &[vorne, wert] : werte)
        if (!wert->isEmpty())
            felder << QLatin1String(vorne) + kz + zeugnis;
    if (!z.Anmerkung.isEmpty())
        felder << QStringLiteral("A_") + kz;
    // A row with none of these values still gets a name, for example "DE@zeugnis", so a message is
    // not left without one.
    return felder.isEmpty() ? kz + zeugnis : felder.join(QStringLiteral(", "));
}

int NotensammlungInDokument(wp::Document &doc, const QList<TNotensammlungZeile> &zeilen,
                            const TTextbausteinQuelle &textbaustein)
{
    // Subject codes match without regard to case, as in the grade collection itself:
    // a row stored as "de" fills "Note_DE@zeugnis".
    QHash<QString, QString> feldnamen;
    // Maps the lower-case name to the document's spelling; of two names differing only in case,
    // the later one wins.
    for (const QString &name : wp::fieldNames(doc))
        feldnamen.insert(name.toLower(), name);
    // A name the document lacks comes back unchanged.
    const auto feldname = [&feldnamen](const QString &name) { return feldnamen.value(name.toLower(), name); };
    int geaendert = 0;
    for (const TNotensammlungZeile &z : zeilen) {
        const QString &k = z.FachKZ;
        bool wirkt = false;
        if (k.startsWith(kAktb)) {
            wirkt = AnkreuzfelderFromText(doc, k, z.Text);
        } else if (IstFehlzeitenKZ(k)) {
            wirkt = FieldSetText(doc, k + kZ, z.Note);
        } else if (k == QLatin1String("KZ-AV") || k == QLatin1String("KZ-SV")) {
            // The last two characters of the code, "AV" or "SV", start the module code, and the
            // converted grade follows.
            const QString code = k.right(2) + NoteFromBuchstabe(z.Note);
            // A grade without a module must not wipe a conduct text written by hand.
            const std::optional<QString> text = textbaustein ? textbaustein(code) : std::nullopt;
            if (text) {
                const QString feld = k == QLatin1String("KZ-AV") ? QStringLiteral("Text_Arbeitsverhalten@zeugnis")
                                                                 : QStringLiteral("Text_Sozialverhalten@zeugnis");
                wirkt = FieldSetText(doc, feld, *text);
            }
        } else {
            const struct {
                const char *prefix;
                const QString &wert;
            } felder[] = {{"Note_", z.Note}, {"Kurs_", z.Kurs}, {"Text_", z.Text}, {"Fach_", z.FachName}};
            for (const auto &f : felder) {
                // Empty values are skipped, so a row holding just a text leaves the grade already
                // on the card alone.
                if (!f.wert.isEmpty() && FieldSetText(doc, feldname(QLatin1String(f.prefix) + k + kZ), f.wert))
                    wirkt = true;
            }
            if (!z.Anmerkung.isEmpty() && BookmarkSetText(doc, QStringLiteral("A_") + k, z.Anmerkung, false))
                wirkt = true;
        }
        // A row counts once, however many fields it filled: grade and text both written add 1, not
        // 2.
        if (wirkt)
            ++geaendert;
    }
    return geaendert;
}

QList<TZeugnisEintrag> ZeugnisEintraegeLesen(const wp::Document &doc)
{
    QList<TZeugnisEintrag> out;
    // A missing field and a blank one both give an empty string.
    auto wert = [&doc](const QString &feld) {
        const std::optional<QString> t = wp::fieldText(doc, feld);
        return t ? t->trimmed() : QString();
    };
    // Empty text leaves the optional unset, which in TNotensammlungWerte means "keep the stored
    // value" rather than "clear it".
    auto setze = [](std::optional<QString> &ziel, const QString &t) {
        if (!t.isEmpty())
            ziel = t;
    };
    for (const QString &name : wp::fieldNames(doc)) {
        const QString vorne = name.section(QLatin1Char('@'), 0, 0);
        // "Text_DE@zeugnis" and "Note_DE@zeugnis" give two separate entries for "DE", each setting
        // its own values, so a caller must expect a code twice.
        TZeugnisEintrag e;
        if (name.startsWith(QLatin1String("Text_"))) {
            e.FachKZ = QString(vorne).remove(QStringLiteral("Text_"));
            setze(e.Werte.Text, wert(name));
        } else if (name.startsWith(QLatin1String("Note_"))) {
            e.FachKZ = QString(vorne).remove(QStringLiteral("Note_"));
            setze(e.Werte.Note, wert(name));
            setze(e.Werte.Kurs, wert(QStringLiteral("Kurs_") + e.FachKZ + kZ));
            setze(e.Werte.FachName, wert(QStringLiteral("Fach_") + e.FachKZ + kZ));
            setze(e.Werte.Anmerkung, BookmarkGetText(doc, QStringLiteral("A_") + e.FachKZ, false).trimmed());
        } else if (name == QLatin1String("FTG@zeugnis") || name == QLatin1String("FTGE@zeugnis") ||
                   name == QLatin1String("FTGUE@zeugnis")) {
            e.FachKZ = vorne;
            setze(e.Werte.Note, wert(name));
        } else {
            // "Kurs_" and "Fach_" fields end here because their values are fetched along with the
            // "Note_" field of the same code.
            continue;
        }
        // A course, name or remark alone does not make an entry: with "Note_DE@zeugnis" blank, a
        // filled "Kurs_DE@zeugnis" is dropped.
        if (!e.FachKZ.isEmpty() && (e.Werte.Note || e.Werte.Text))
            out << e;
    }
    QStringList tabellen;
    TabellenNamen(doc, tabellen, kAktb);
    // std::as_const keeps the range loop from detaching the Qt list.
    for (const QString &t : std::as_const(tabellen)) {
        const QString zustand = AnkreuzfelderToText(doc, t);
        if (t.isEmpty() || zustand.isEmpty())
            continue;
        TZeugnisEintrag e;
        e.FachKZ = t;
        e.Werte.Text = zustand;
        out << e;
    }
    return out;
}
