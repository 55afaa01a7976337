#include "grades/ZLNotenzellen.h"

#include "grades/ZLNotenSpalten.h"
#include "grades/ZLZensurentabelle.h"
#include "records/ZLSchuleHelpers.h"

void NotenzelleFaerben(const QString &text, const QString &vergleich, bool printing, const TNotenzellenFarben &regeln,
                       ui::StringGridModel::Colors &colors)
{
    if (text == TZensurentabelle::Leerfeld) {
        if (!printing)
            colors.text = QColor(0xC0, 0xC0, 0xC0);
        return;
    }
    if (regeln.Notenstufen) {
        const QColor farbe = NotenstufenFarbe(text);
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
