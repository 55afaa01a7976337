/*
 * Decides how a grade cell is coloured, how it prints and what it adds to a mean, reading each
 * text on the scale of the card it came from. Painting and print text ask the same refusal test,
 * so a value shown as refused on screen also gets the mark on paper. Painting sets only the
 * colours it has a reason to set, and the caller's values in colors stand otherwise. The mean
 * needs the global gZeugnisnoten for its format and is empty without it.
 */
#include "grades/ZLNotenzellen.h"

#include "grades/ZLNotenSpalten.h"
#include "grades/ZLZensurentabelle.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLZeugnis.h"

void NotenzelleFaerben(const TNotenzelle &zelle, const TNotenzelle &vergleich, bool printing,
                       const TNotenzellenFarben &regeln, ui::StringGridModel::Colors &colors)
{
    const QString &text = zelle.text;
    if (text == TZensurentabelle::Leerfeld) {
        if (!printing)
            colors.text = QColor(0xC0, 0xC0, 0xC0);
        return;
    }
    // A slip ("52", "13" on a card of grades 1 to 6) shows as refused, and jumps nowhere.
    if (NotenzelleAbgelehnt(zelle)) {
        colors.background = kNoteAbgelehntFarbe;
        colors.text = Qt::white;
        colors.bold = true;
        return;
    }
    if (regeln.Notenstufen) {
        const QColor farbe = NotenstufenFarbe(text, zelle.skala, regeln.VierMinusOrange);
        if (farbe.isValid())
            colors.background = farbe;
        else if (!printing)
            colors.background = Qt::white;
        // A bold already set by the caller stays; the rule can only add it.
        colors.bold = colors.bold || regeln.Fett;
    } else if (const int v = TNotenleser(zelle.skala).notenstufe(text); v == 5 || v == 6) {
        colors.text = QColor(0xFF, 0x00, 0x00);
    }
    // Runs last so that the jump mark replaces a level colour set above, while text colour and
    // bold stay.
    if (regeln.Sprung && IstZensurensprung(text, zelle.skala, vergleich.text, vergleich.skala))
        colors.background = kZensurensprungFarbe;
}

bool NotenzelleAbgelehnt(const TNotenzelle &zelle)
{
    return zelle.text != TZensurentabelle::Leerfeld && !TNotenskala().kennt(QString(), zelle.text, zelle.skala);
}

QString NotenzelleDruckText(const TNotenzelle &zelle)
{
    return NotenzelleAbgelehnt(zelle) ? ListenNote(QString(), zelle.text, zelle.skala) : zelle.text;
}

QString NotenMittel(const QList<TNotenzelle> &noten)
{
    // A single card on another scale, an open one included, switches the whole mean to grades.
    bool punkte = !noten.isEmpty();
    for (const TNotenzelle &n : noten)
        punkte = punkte && n.skala == TSkala::Punkte;
    double summe = 0;
    int anzahl = 0;
    for (const TNotenzelle &n : noten) {
        // A card whose scale the school has not said counts in no mean.
        if (n.skala == TSkala::Offen)
            continue;
        const TNotenleser leser(n.skala);
        double v = 0;
        if (punkte) {
            const std::optional<int> p = leser.wert(n.text);
            if (!p)
                continue;
            v = *p;
        } else if (const TNotenwert w = TNotenwert::lesen(n.text);
                   !leser.punkte() && w.skala == TNotenwert::Note && w.eindeutig && NoteToFloat(n.text) >= 1) {
            // A decimal grade by its value, "2-" as 2.
            v = NoteToFloat(n.text);
        } else {
            v = leser.notenstufe(n.text);
        }
        // In points mode 0 is a result and counts: 12 and 0 points give 6. Otherwise 0 means that
        // no grade was read.
        if (v > 0 || punkte) {
            summe += v;
            ++anzahl;
        }
    }
    if (anzahl == 0 || !gZeugnisnoten)
        return QString();
    return gZeugnisnoten->ZLFormatDNote(double(float(summe / anzahl)));
}
