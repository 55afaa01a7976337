#include "grades/ZLNotenzellen.h"

#include "grades/ZLNotenSpalten.h"
#include "grades/ZLZensurentabelle.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLZeugnis.h"

void NotenzelleFaerben(const QString &text, const QString &vergleich, bool printing, const TNotenzellenFarben &regeln,
                       ui::StringGridModel::Colors &colors)
{
    if (text == TZensurentabelle::Leerfeld) {
        if (!printing)
            colors.text = QColor(0xC0, 0xC0, 0xC0);
        return;
    }
    // A slip ("52") is no grade of any level: it shows as refused, and jumps nowhere.
    if (!TNotenskala().kennt(QString(), text)) {
        colors.background = kNoteAbgelehntFarbe;
        colors.text = Qt::white;
        colors.bold = true;
        return;
    }
    if (regeln.Notenstufen) {
        QColor farbe = NotenstufenFarbe(text);
        if (!regeln.VierMinusOrange && farbe.isValid())
            farbe = NotenstufenFarbe(QString::number(NoteToInt(text)));
        if (farbe.isValid())
            colors.background = farbe;
        else if (!printing)
            colors.background = Qt::white;
        colors.bold = colors.bold || regeln.Fett;
    } else if (const int v = NoteToInt(text); v == 5 || v == 6) {
        colors.text = QColor(0xFF, 0x00, 0x00);
    }
    if (regeln.Sprung && IstZensurensprung(text, vergleich))
        colors.background = kZensurensprungFarbe;
}

QString NotenMittel(const QStringList &noten)
{
    // Points average as points, 0 counted; among grades 1 to 6 points count through
    // the table, and decimal grades by their value.
    const TNotenleser leser(noten);
    double summe = 0;
    int anzahl = 0;
    for (const QString &note : noten) {
        if (leser.punkte() || TNotenwert::lesen(note).skala == TNotenwert::Punkte) {
            if (const std::optional<int> v = leser.wert(note)) {
                summe += *v;
                ++anzahl;
            }
            continue;
        }
        const double v = NoteToFloat(note);
        if (v > 0) {
            summe += v;
            ++anzahl;
        }
    }
    if (anzahl == 0 || !gZeugnisnoten)
        return QString();
    return gZeugnisnoten->ZLFormatDNote(double(float(summe / anzahl)));
}
