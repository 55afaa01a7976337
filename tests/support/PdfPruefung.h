#pragma once
// What a printed page must not show when it leaves the school: text in the paper's
// edge, where printers cut it off, and sentences broken off at an empty field.

#include "support/PdfText.h"

#include <QMarginsF>
#include <initializer_list>
#include <QRegularExpression>

namespace kvtest {

// No printer prints into the paper's last 5 mm: what a page has there is cut off.
constexpr double kDruckrandMm = 5.0;

// The words of a PDF that stand closer to the paper's edge than the margins (mm),
// each as "Seite N: »Wort« 1,4 mm vom linken Rand". The boxes are the text layer's,
// as poppler measures them; half a millimetre is left for the fonts' ascent.
inline QStringList pdfTextImRand(const QString &file, const QMarginsF &randMm)
{
    constexpr double kMmJePunkt = 25.4 / 72.0;
    constexpr double kSpiel = 0.5;
    static const QRegularExpression seite(QStringLiteral(R"re(<page width="([-\d.]+)" height="([-\d.]+)">)re"));
    static const QRegularExpression wort(
        QStringLiteral(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    QStringList out;
    int nr = 0;
    double breite = 0, hoehe = 0;
    const QStringList zeilen =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}).split(QLatin1Char('\n'));
    for (const QString &zeile : zeilen) {
        if (const QRegularExpressionMatch m = seite.match(zeile); m.hasMatch()) {
            ++nr;
            breite = m.captured(1).toDouble() * kMmJePunkt;
            hoehe = m.captured(2).toDouble() * kMmJePunkt;
            continue;
        }
        const QRegularExpressionMatch m = wort.match(zeile);
        if (!m.hasMatch())
            continue;
        const double links = m.captured(1).toDouble() * kMmJePunkt, oben = m.captured(2).toDouble() * kMmJePunkt;
        const double rechts = breite - m.captured(3).toDouble() * kMmJePunkt;
        const double unten = hoehe - m.captured(4).toDouble() * kMmJePunkt;
        const struct {
            double abstand, rand;
            const char *wo;
        } seiten[] = {{links, randMm.left(), "linken"},
                      {oben, randMm.top(), "oberen"},
                      {rechts, randMm.right(), "rechten"},
                      {unten, randMm.bottom(), "unteren"}};
        for (const auto &s : seiten)
            if (s.abstand < s.rand - kSpiel)
                out << QStringLiteral("Seite %1: »%2« %3 mm vom %4 Rand (Seitenrand %5 mm)")
                           .arg(nr)
                           .arg(m.captured(5))
                           .arg(s.abstand, 0, 'f', 1)
                           .arg(QLatin1String(s.wo))
                           .arg(s.rand, 0, 'f', 1);
    }
    return out;
}

// A rule of what a page must not read: its name and the pattern that finds it.
struct TextRegel {
    const char *was;
    const char *muster;
};

// Each place of the text a rule finds, as "name: »the words around it«".
inline QStringList regelVerstoesse(const QString &text, std::initializer_list<TextRegel> regeln)
{
    QStringList out;
    for (const TextRegel &r : regeln) {
        const QRegularExpression re(QString::fromUtf8(r.muster), QRegularExpression::MultilineOption);
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype von = qMax<qsizetype>(0, m.capturedStart() - 30);
            out << QString::fromUtf8(r.was) + QStringLiteral(": »") +
                       text.mid(von, m.capturedEnd() - von + 20).simplified() + QStringLiteral("«");
        }
    }
    return out;
}

// Sentences broken off where a field printed nothing: "Musterstadt, den" with no date,
// "bis zum  an der", "Klasse , geboren", "am ." A field without a value prints a line
// to fill in ("__________") instead, which none of these rules takes for a gap.
inline QStringList halbeSaetze(const QString &text)
{
    return regelVerstoesse(text, {
        {"Satz an leerem Feld abgebrochen", R"((^|[ \t])[,.;]([ \t]|$))"},
        {"Feld vor Satzzeichen leer", R"(\b(am|vom|den|zum|in)[ \t]*[.,;])"},
        {"Datum fehlt am Zeilenende", R"(,[ \t]+den[ \t]*$)"},
        {"Datum fehlt nach »bis zum«", R"(\bbis zum[ \t]+(?=[a-zäöü]))"},
    });
}

}  // namespace kvtest
