#pragma once
// Small text routines shared by the whole program.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

// Report-card settings that govern how empty fields are devalued (database
// settings of category "ZEUGNIS").
extern bool ATextEndeZeichen;
extern QString ATextEndeZeichenStr;
extern bool EntwertungLeerfelder;
extern QString Entwertungszeichen;
extern QString EntwertungszeichenText;
extern QString EntwertungszeichenNote;
// Start and end of the run: the initial values, and the texts emptied.
void InitTextHelpers();
void FinalizeTextHelpers();

// The n-th (1-based) part of text split at separator; empty when there are fewer.
QString GetToken(const QString &text, QChar separator, int n);
// Number of parts: separators + 1; 0 for an empty text.
int CountToken(const QString &text, QChar separator);
// text unchanged without separator; else the second part for gender "W"/"w", else the first.
QString GenderAlternative(const QString &text, const QString &gender, QChar separator);
// "M" for the male entries ("M", "Junge", "männlich", "1", ...), "W" for everything else.
QString NormalizeGender(const QString &text);
QString IntToStrOrDefault(int value, const QString &defaultText);
QString IntToStrMin(int value, int minimum, const QString &defaultText);
QString JoinNonEmpty(const QString &first, const QString &second, const QString &separator,
                     const QString &prefix = QString());
QString JoinPrefix(const QString &text, const QString &prefix, const QString &separator);
QString CountText(int count, const QString &singular, const QString &plural);
QString SingularPlural(int count, const QString &singular, const QString &plural);
// part / whole in percent with one decimal and the locale's decimal separator;
// empty when whole is 0 or the value is not above 0.
QString PercentText(int part, int whole);
// The parts of a bulk run's closing message that name the cards left alone: the
// locked ones and the failed ones, each headed with its count; empty when none.
QString GesperrtFehlerBericht(const QStringList &gesperrt, const QStringList &fehler);
// Collects the cards a bulk run left alone, in the lines GesperrtFehlerBericht names.
struct TGesperrtFehler {
    QStringList gesperrt; // "Name (reason)"
    QStringList fehler;   // "Name: message"
    void gesperrtDazu(const QString &schueler, const QString &grund);
    void fehlerDazu(const QString &schueler, const QString &meldung);
    QString bericht() const { return GesperrtFehlerBericht(gesperrt, fehler); }
};

// A font as stored in settings: "name,charset,colour,size,style" (colour as a
// Windows colour value, style bits 1 bold, 2 italic, 4 underline, 8 strike-out).
struct TZLFont {
    QFont font;
    QColor color = Qt::black;
    int charset = 1;
};
QString FontToString(const TZLFont &font);
// Sets the fields present in text; a text without a comma changes nothing.
void StringToFont(const QString &text, TZLFont &font);

// True for the word processor's own format and for RTF.
bool IsRichText(const QString &text);

// The grade level a class name begins with ("10b" -> 10, "5a" -> 5); 0 when none.
int StufeFromKlasse(const QString &klasse);
