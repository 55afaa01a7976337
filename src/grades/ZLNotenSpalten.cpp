/*
 * Interprets the short column keys of a grade table, such as "DE", "F-FS1", "FTGUE" or "KZ-VS". A
 * comma list is split into keys, and the key's prefix then decides the kind of column, the report
 * card fields it belongs to and its wording; a key that fits no other kind counts as a grade. The
 * functions keep no state, but the prefix rules are repeated in several of them, so a new kind of
 * key has to be added to each. The last two functions judge grades by their step, which makes
 * different scales comparable.
 */
#include "grades/ZLNotenSpalten.h"

#include "records/ZLNotenskala.h"
#include "records/ZLSchuleHelpers.h"

namespace {
const QString kZeugnis = QStringLiteral("@zeugnis");

// Matches by prefix, so totals and their E and UE variants all count, and so would any grade key
// starting with these letters. "FS1" does not match and stays a grade.
bool istFehlzeit(const QString &key)
{
    return key.startsWith(QLatin1String("FTG")) || key.startsWith(QLatin1String("FST")) ||
           key.startsWith(QLatin1String("VSP"));
}
}  // namespace

QStringList SpaltenSchluessel(const QString &spaltenliste)
{
    // Splitting an empty string would give one empty key, and so one nameless column, instead of
    // none.
    if (spaltenliste.isEmpty())
        return {};
    // Keys are not trimmed: a blank after a comma stays in the key and defeats the prefix tests.
    return spaltenliste.split(QLatin1Char(','));
}

TSpaltenArt SpaltenArt(const QString &key)
{
    if (key.startsWith(QLatin1String("F-")))
        return TSpaltenArt::Fach;
    if (key.startsWith(QLatin1String("K-")))
        return TSpaltenArt::Kurs;
    if (key.startsWith(QLatin1String("KZ-")))
        return TSpaltenArt::Kuerzel;
    if (istFehlzeit(key))
        return TSpaltenArt::Fehlzeit;
    return TSpaltenArt::Note;
}

// "F-FS1" gives "Fach_FS1@zeugnis", "FTGUE" gives "FTGUE@zeugnis" and "DE" gives
// "Note_DE@zeugnis". Shorthand keys have no branch here and would come out as a grade field, so
// SpaltenFeld sorts them out first.
static QString feldVon(const QString &key)
{
    if (key.startsWith(QLatin1String("F-")))
        return QStringLiteral("Fach_") + key.mid(2) + kZeugnis;
    if (key.startsWith(QLatin1String("K-")))
        return QStringLiteral("Kurs_") + key.mid(2) + kZeugnis;
    if (istFehlzeit(key))
        return key + kZeugnis;
    return QStringLiteral("Note_") + key + kZeugnis;
}

QString SpaltenFeld(const QString &key)
{
    // An empty result tells the caller that the column has no single field of its own and that
    // KuerzelZielfelder names its targets.
    if (!KuerzelZielfelder(key).isEmpty())
        return {};
    return feldVon(key);
}

// Trims the key, unlike SpaltenFeld, and skips the shorthand lookup, so the result is never empty.
QString SpaltenFeldVorzensur(const QString &key)
{
    return feldVon(key.trimmed());
}

// Keys are compared whole. KZ-VS is the one with two target fields; an empty list means the key is
// none of these four.
QStringList KuerzelZielfelder(const QString &key)
{
    if (key == QLatin1String("KZ-AV"))
        return {QStringLiteral("Text_Arbeitsverhalten@zeugnis")};
    if (key == QLatin1String("KZ-SV"))
        return {QStringLiteral("Text_Sozialverhalten@zeugnis")};
    if (key == QLatin1String("KZ-VS"))
        return {QStringLiteral("Versetzungsvermerk@zeugnis"), QStringLiteral("Versetzungsbemerkung@zeugnis")};
    if (key == QLatin1String("KZ-BM"))
        return {QStringLiteral("Text_Bemerkungen@zeugnis")};
    return {};
}

QString KuerzelTextbausteinCode(const QString &key, const QString &cellText)
{
    // Without this an empty KZ-AV or KZ-SV cell would still yield a code, because the prefix is
    // added regardless.
    if (cellText.isEmpty())
        return {};
    if (key == QLatin1String("KZ-AV"))
        return QStringLiteral("AV") + NoteFromBuchstabe(cellText);
    if (key == QLatin1String("KZ-SV"))
        return QStringLiteral("SV") + NoteFromBuchstabe(cellText);
    // For the other keys the cell text is itself the code.
    return cellText.trimmed();
}

QString SpaltenInWorten(const QString &key)
{
    QString s = key;
    if (s.contains(QLatin1String("F-")))
        return s.replace(QLatin1String("F-"), QLatin1String("Fach "));
    if (s.contains(QLatin1String("K-")))
        return s.replace(QLatin1String("K-"), QLatin1String("Kurs "));
    if (s.contains(QLatin1String("KZ-")))
        return s.replace(QLatin1String("KZ-"), QStringLiteral("Kürzel "));
    static const QList<QPair<QString, QString>> worte = {
        {QStringLiteral("FTG"), QStringLiteral("Fehltage")},       {QStringLiteral("FTGUE"), QStringLiteral("Fehltage UE")},
        {QStringLiteral("FTGE"), QStringLiteral("Fehltage E")},    {QStringLiteral("FST"), QStringLiteral("Fehlstunden")},
        {QStringLiteral("FSTUE"), QStringLiteral("Fehlstunden UE")}, {QStringLiteral("FSTE"), QStringLiteral("Fehlstunden E")},
        {QStringLiteral("VSP"), QStringLiteral("Verspätungen")},   {QStringLiteral("VSPUE"), QStringLiteral("Verspätungen UE")},
        {QStringLiteral("VSPE"), QStringLiteral("Verspätungen E")},
    };
    // Whole keys are compared, so "FTG" does not catch "FTGUE" and the order of the table is free.
    for (const auto &[k, w] : worte)
        if (key == k)
            return w;
    return QStringLiteral("Note ") + key;
}

// The lists are written without blanks because SpaltenSchluessel does not trim. A pair such as
// "F-FS1,FS1" puts the subject's name column before its grade. An unlisted state gets the six
// common grades.
QString StandardSpaltenliste(const QString &bundesland)
{
    static const QList<QPair<QString, QString>> listen = {
        {QStringLiteral("NI"), QStringLiteral("DE,F-FS1,FS1,SU,RE,MA,MU,KU,WE,TG,SP,FTG,FTGUE")},
        {QStringLiteral("RP"), QStringLiteral("RE,DE,MG,SG,RS,LS,SU,MA,MU,SP,KTW,SF,HSU,FTGE,FTGUE,KZ-VS")},
        {QStringLiteral("NW"), QStringLiteral("RE,DE,SG,LS,RS,EN,SU,MA,SP,MU,KU,FTG,FTGUE,FST,FSTUE,KZ-VS")},
        {QStringLiteral("BE"), QStringLiteral("DE,SG,LS,RS,SU,MA,KU,MU,SP,F-WF1,WF1,FTG,FTGUE,FST,FSTUE,VSP")},
        {QStringLiteral("HE"), QStringLiteral("AV,SV,RE,DE,SU,MA,KU,WT,MU,SP,F-FS1,FS1,F-MSP,MSP,FTG,FTGUE,FST,FSTUE,KZ-VS")},
        {QStringLiteral("TH"), QStringLiteral("DE,HS,MA,WE,F-RE,RE,KU,MU,SG,SP,F-F1,F1,FTG,FTGUE,KZ-VS")},
        {QStringLiteral("ST"), QStringLiteral("DE,MA,SA,RE,ET,EN,MU,GS,SP,LV,SV,KZ-VS,FTGE,FTGUE")},
    };
    for (const auto &[land, liste] : listen)
        if (land == bundesland)
            return liste;
    return QStringLiteral("DE,MA,RE,MU,KU,SP");
}

QColor NotenstufenFarbe(const QString &note, TSkala skala, bool vierMinusOrange)
{
    const TNotenleser leser(skala);
    // With points the value 4 counts as the narrow case, otherwise the text "4-". It is tested
    // before the switch so that orange takes precedence over the colour of the step.
    const bool knapp = skala == TSkala::Punkte ? leser.wert(note) == 4 : note.trimmed() == QLatin1String("4-");
    if (vierMinusOrange && knapp)
        return QColor(0xF5, 0xB9, 0x67);
    switch (leser.notenstufe(note)) {
    case 1:
    case 2: return QColor(0x00, 0xFF, 0x00);
    case 3:
    case 4: return QColor(0xFF, 0xFF, 0x00);
    case 5:
    case 6: return QColor(0xFF, 0x00, 0x00);
    // A note without a step from 1 to 6 gives an invalid QColor, which callers can detect with
    // isValid().
    default: return {};
    }
}

bool IstZensurensprung(const QString &note, TSkala skala, const QString &vornote, TSkala vorSkala)
{
    // In grade steps, points through the table: "12" points after a "2" is no jump,
    // "0" points after a "1" is.
    const int v = TNotenleser(skala).notenstufe(note);
    const int w = TNotenleser(vorSkala).notenstufe(vornote);
    // Steps 2 and 4 differ by 2 and are a jump in either direction, 2 and 3 are not. If either
    // note has no positive step, there is none.
    return v > 0 && w > 0 && qAbs(v - w) > 1;
}
