/*
 * Turns small values into display text and stored text, and back again. Most routines depend only
 * on their arguments, but the empty-field settings are globals that InitTextHelpers must fill
 * before their defaults can be read. Fonts go through FontToString and StringToFont, which share
 * the Windows colour helpers and must agree on field order and style bits. For a bulk run,
 * TGesperrtFehler gathers finished lines in two lists, and GesperrtFehlerBericht turns those into
 * HTML.
 */
#include "core/ZLText.h"

#include "core/ZLDruckeinstellungen.h"
#include "core/ZLProg.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

bool ATextEndeZeichen = false;
QString ATextEndeZeichenStr;
bool EntwertungLeerfelder = true;
QString Entwertungszeichen;
QString EntwertungszeichenText;
QString EntwertungszeichenNote;

void InitTextHelpers()
{
    // A default-constructed settings object supplies the start values, so these globals follow the
    // defaults of TDruckeinstellungen. Calling this again overwrites whatever was set since.
    const TDruckeinstellungen vorgabe;
    ATextEndeZeichen = vorgabe.ATextEndeZeichen;
    ATextEndeZeichenStr = vorgabe.ATextEndeZeichenStr;
    EntwertungLeerfelder = vorgabe.EntwertungLeerfelder;
    Entwertungszeichen = vorgabe.Entwertungszeichen;
    EntwertungszeichenText = vorgabe.EntwertungszeichenText;
    EntwertungszeichenNote = vorgabe.EntwertungszeichenNote;
}

void FinalizeTextHelpers()
{
    // Only the texts are emptied; the two flags keep their last values.
    ATextEndeZeichenStr.clear();
    Entwertungszeichen.clear();
    EntwertungszeichenText.clear();
    EntwertungszeichenNote.clear();
}

QString GetToken(const QString &text, QChar separator, int n)
{
    if (n < 1)
        return QString();
    // For "a;b;c" and n = 2, the first pass finds the separator at 1 and moves start to 2; the
    // second finds 3 and returns the one character between, "b".
    qsizetype start = 0;
    for (int part = 1;; ++part) {
        const qsizetype sep = text.indexOf(separator, start);
        if (part == n)
            return sep < 0 ? text.mid(start) : text.mid(start, sep - start);
        if (sep < 0)
            return QString();
        start = sep + 1;
    }
}

int CountToken(const QString &text, QChar separator)
{
    if (text.isEmpty())
        return 0;
    // Empty parts count too: "a;;b" gives 3.
    return int(text.count(separator)) + 1;
}

QString GenderAlternative(const QString &text, const QString &gender, QChar separator)
{
    if (!text.contains(separator))
        return text;
    // Parts after the second are ignored. Any gender other than W, including an empty one, takes
    // the first part.
    return gender.toUpper() == QLatin1String("W") ? GetToken(text, separator, 2) : GetToken(text, separator, 1);
}

namespace {

// Changes only a to z; umlauts stay as they are, whatever the locale.
QString asciiUpper(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

QString asciiLower(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

}  // namespace

QString NormalizeGender(const QString &text)
{
    const QString t = text.trimmed();
    const QString upper = asciiUpper(t);
    for (const char *male : {"M", "JUNGE", "MANN", "KERL", "BO>", "ER", "1", "+", "ADAM"})
        if (upper == QLatin1String(male))
            return QStringLiteral("M");
    // The word with an umlaut is compared in lower case, where only A to Z were converted:
    // "Männlich" becomes "männlich" and matches.
    const QString lower = asciiLower(t);
    if (lower == QStringLiteral("männlich") || lower == QLatin1String("j"))
        return QStringLiteral("M");
    // Empty or unknown input ends here as well, so the result is never empty.
    return QStringLiteral("W");
}

QString IntToStrOrDefault(int value, const QString &defaultText)
{
    return value == 0 ? defaultText : QString::number(value);
}

QString IntToStrMin(int value, int minimum, const QString &defaultText)
{
    // The minimum itself is still printed; only smaller values give the default text.
    return value < minimum ? defaultText : QString::number(value);
}

QString JoinNonEmpty(const QString &first, const QString &second, const QString &separator, const QString &prefix)
{
    if (second.isEmpty())
        return first;
    // The prefix belongs to the second text, so it appears even when there is no first text and
    // the separator is dropped.
    if (first.isEmpty())
        return prefix + second;
    return first + separator + prefix + second;
}

QString JoinPrefix(const QString &text, const QString &prefix, const QString &separator)
{
    if (prefix.isEmpty())
        return text;
    if (text.isEmpty())
        return prefix;
    return prefix + separator + text;
}

QString CountText(int count, const QString &singular, const QString &plural)
{
    if (count == 1)
        return QStringLiteral("1 ") + singular;
    // Zero takes the plural, as do negative counts.
    return QString::number(count) + QLatin1Char(' ') + plural;
}

QString SingularPlural(int count, const QString &singular, const QString &plural)
{
    return count == 1 ? singular : plural;
}

QString PercentText(int part, int whole)
{
    if (whole == 0)
        return QString();
    // Converting before dividing avoids integer division: 1 of 8 gives 12.5, not 0.
    const double value = double(part) / double(whole) * 100.0;
    if (!(value > 0.0))
        return QString();
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 1);
}

namespace {

// Windows colour values: 0x00BBGGRR, or a system colour with the high bit set.
QColor colorFromWindows(qint64 value)
{
    // A negative value names a system colour by its low byte: -2147483643 is 0x80000005, so index
    // 5 gives the palette's Base colour. Unlisted indexes fall back to the window text colour.
    if (value < 0) {
        const QPalette palette = QGuiApplication::palette();
        switch (int(value & 0xff)) {
        case 5: return palette.color(QPalette::Base);
        case 15: return palette.color(QPalette::Button);
        case 18: return palette.color(QPalette::ButtonText);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        default: return palette.color(QPalette::WindowText);
        }
    }
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

qint64 colorToWindows(const QColor &color)
{
    // Red sits in the lowest byte: (255, 128, 0) becomes 255 + 128 * 256 = 33023. The result is
    // never negative, so a system colour once read is written back as a fixed colour.
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

}  // namespace

QString FontToString(const TZLFont &f)
{
    int style = 0;
    if (f.font.bold())
        style |= 1;
    if (f.font.italic())
        style |= 2;
    if (f.font.underline())
        style |= 4;
    if (f.font.strikeOut())
        style |= 8;
    // A font sized in pixels reports no positive point size and is stored as 0, which StringToFont
    // skips. Fractions are rounded, 10.5 to 11.
    const int size = f.font.pointSizeF() > 0 ? qRound(f.font.pointSizeF()) : 0;
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(f.font.family())
        .arg(f.charset)
        .arg(colorToWindows(f.color))
        .arg(size)
        .arg(style);
}

void StringToFont(const QString &text, TZLFont &f)
{
    const QStringList fields = text.split(QLatin1Char(','));
    // Only fields followed by a comma are read; the style is the rest after the fourth.
    const int present = int(fields.size()) - 1;
    if (present < 1)
        return;
    // Leaves the output untouched when the text is not a number, so callers must test the result
    // before using it.
    auto number = [](const QString &s, qint64 *out) {
        bool ok = false;
        const qint64 v = s.trimmed().toLongLong(&ok);
        if (ok)
            *out = v;
        return ok;
    };
    const QString name = fields.at(0).trimmed();
    if (!name.isEmpty())
        f.font.setFamily(name);
    qint64 v = 0;
    if (present >= 2 && number(fields.at(1), &v) && v >= 0 && v <= 255)
        f.charset = int(v);
    if (present >= 3 && number(fields.at(2), &v))
        f.color = colorFromWindows(v);
    // Needs a comma after the size: "Arial,1,0,12" has three commas and leaves the size alone,
    // while "Arial,1,0,12,3" sets 12 points, bold and italic.
    if (present >= 4 && number(fields.at(3), &v) && v > 0 && v < 1000)
        f.font.setPointSize(int(v));
    if (present >= 4) {
        // Everything after the fourth comma is one field, so a further comma there makes the
        // number invalid and the style stays unchanged.
        const QString rest = fields.mid(4).join(QLatin1Char(','));
        if (number(rest, &v)) {
            f.font.setBold(v & 1);
            f.font.setItalic(v & 2);
            f.font.setUnderline(v & 4);
            f.font.setStrikeOut(v & 8);
        }
    }
}

bool IsRichText(const QString &text)
{
    return text.contains(QLatin1String("<!WPTools_Format")) || text.contains(QLatin1String("{\\rtf1"));
}

int StufeFromKlasse(const QString &klasse)
{
    bool ok = false;
    // Two characters are tried first so that "10b" gives 10; "5a" is no number as a whole and
    // falls back to its first character, 5.
    int stufe = klasse.left(2).toInt(&ok);
    if (!ok || stufe == 0)
        stufe = klasse.left(1).toInt(&ok);
    // Levels 1 to 13 are accepted. "14a" reads as 14 and gives 0; it does not fall back to 1.
    if (!ok || stufe >= 14 || stufe < 0)
        return 0;
    return stufe;
}

void TGesperrtFehler::gesperrtDazu(const QString &schueler, const QString &grund)
{
    gesperrt << MsgText(schueler) + QStringLiteral(" (") + grund + QLatin1Char(')');
}

void TGesperrtFehler::fehlerDazu(const QString &schueler, const QString &meldung)
{
    fehler << MsgText(schueler) + QStringLiteral(": ") + MsgText(meldung);
}

QString GesperrtFehlerBericht(const QStringList &gesperrt, const QStringList &fehler)
{
    QString bericht;
    // The count is filled into the heading before the lines are appended, so a "%1" inside a name
    // is not replaced.
    if (!gesperrt.isEmpty())
        bericht += QStringLiteral("<br><br><b>Gesperrt, nicht ge\u00E4ndert (%1):</b><br>").arg(gesperrt.size()) +
                   gesperrt.join(QStringLiteral("<br>"));
    if (!fehler.isEmpty())
        bericht += QStringLiteral("<br><br><b>Nicht gespeichert (%1):</b><br>").arg(fehler.size()) +
                   fehler.join(QStringLiteral("<br>"));
    return bericht;
}
