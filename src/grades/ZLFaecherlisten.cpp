/*
 * Offers named lists of subject columns for the grade table and the grade overview, and reads and
 * writes such lists as text files. Everywhere a list is one line "Bezeichnung=Fächerliste": the
 * built-in table is turned into such lines, the file functions exchange them, and two small
 * functions split them again. A further function derives the column part from the field names of a
 * form. Reading replaces the caller's lines only when the whole file is valid.
 */
#include "grades/ZLFaecherlisten.h"
#include "platform/os/PrivateFiles.h"

#include "platform/formats/Codepage.h"

#include <QFile>
#include <QFileInfo>

namespace {
// One built-in list in both its forms. The pointers refer to string literals, which live as long
// as the program, so nothing is copied or freed. Land is compared exactly with the state passed
// in, and the name must contain no "=", since the first one ends the name in the finished line.
struct TFaecherlisteVorgabe {
    const char16_t *Land; // empty: every state (offered for the grade table only)
    const char16_t *Name;
    const char16_t *Zensurentabelle;
    // The overview's list: nullptr where the overview does not offer the line,
    // kWieTabelle where it takes the grade table's list as it stands.
    const char16_t *Zensurenuebersicht;
};

// Marks an overview list as the grade table's (compared by address).
constexpr char16_t kWieTabelle[] = u"";

// One line per named list, in the order the lists are offered.
const TFaecherlisteVorgabe kVorgaben[] = {
    {u"", u"Hauptfächer", u"DE,MA,EN", nullptr},
    {u"", u"Fehlzeiten", u"FTG,FTGUE,FST,FSTUE,VSP,VSPUE", nullptr},
    {u"NI", u"NI: Fehltage", u"FTG,FTGUE", kWieTabelle},
    {u"NI", u"NI: AV+SV+VS+FTG", u"KZ-AV,KZ-SV,KZ-VS,FTG,FTGUE", nullptr},
    {u"NI", u"NI: Arbeits- u. Sozialverhalten AV,SV", u"KZ-AV,KZ-SV",
     u"[AV],[SV]"},
    {u"NI", u"NI: Förderschule FÖS-L 7-10", u"DE,EN,GE,PO,EK,RE,WN,MA,PH,CH,BI,WI,TE,HW,MU,KU,WE,TG,SP,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,F-WPF4,WPF4,FTG,FTGUE",
     u"DE,EN,GE,PO,EK,RE,WN,MA,PH,CH,BI,WI,TE,HW,MU,KU,WE,TG,SP,WPF1,WPF2,WPF3,WPF4,FTG,FTGUE,[AV],[SV]"},
    {u"NI", u"NI: Förderschule FÖS-L 5-6", u"DE,EN,MA,FTG,FTGUE", kWieTabelle},
    {u"NI", u"NI: Gesamtschule IGS 10", u"DE,F-FS1,FS1,F-FS2,FS2,F-FS3,FS3,KU,MU,DS,GE,EK,PW,RE,WN,PL,MA,BI,CH,PH,IF,SP,PT,F-WF1,WF1,F-WF2,WF2,F-WF3,WF3,F-WF4,WF4,FTG,FTGUE",
     u"DE,F-FS1,FS1,F-FS2,FS2,F-FS3,FS3,KU,MU,DS,GE,EK,PW,RE,WN,PL,MA,BI,CH,PH,IF,SP,PT,F-WF1,WF1,F-WF2,WF2,F-WF3,WF3,F-WF4,WF4,FTG,FTGUE,[AV],[SV]"},
    {u"NI", u"NI: Gesamtschule IGS 5-10", u"DE,K-DE,EN,K-EN,MA,K-MA,NW,K-NW,F-FS2,FS2,GL,RE,WN,AWT,KU,MU,SP,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,FTG,FTGUE",
     u"DE,K-DE,EN,K-EN,MA,K-MA,NW,K-NW,F-FS2,FS2,GL,RE,WN,AWT,KU,MU,SP,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,FTG,FTGUE,[AV],[SV]"},
    {u"NI", u"NI: Gymnasium GY GO-EP", u"DE,F-FS1,FS1,F-FS2,FS2,F-FS3,FS3,KU,MU,DS,GE,EK,PW,RE,WN,PL,MA,BI,CH,PH,IF,SP,ST,F-WF1,WF1,F-WF2,WF2,F-WF3,WF3,F-WF4,WF4,FTG,FTGUE",
     u"DE,FS1,FS2,FS3,KU,MU,DS,GE,EK,PW,RE,WN,PL,MA,BI,CH,PH,IF,SP,ST,WF1,WF2,WF3,WF4,FTG,FTGUE,[AV],[SV]"},
    {u"NI", u"NI: Gymnasium GY 5-10", u"DE,EN,FR,F-FS1,FS1,F-FS2,FS2,LA,GR,MU,KU,GE,EK,PO,RE,WN,MA,BI,CH,PH,PF1,SP,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,F-WPF4,WPF4,F-WF1,WF1,F-WF2,WF2,F-WF3,WF3,F-WF4,WF4,FTG,FTGUE",
     u"DE,EN,FR,FS1,F-FS2,FS2,LA,GR,MU,KU,GE,EK,PO,RE,WN,MA,BI,CH,PH,PF1,SP,WPF1,WPF2,WPF3,WPF4,WF1,WF2,WF3,WF4,FTG,FTGUE,[AV],[SV]"},
    {u"NI", u"NI: Oberschule OBS", u"DE,EN,FR,F-FS1,FS1,MA,K-MA,BI,CH,PH,F-PF1,PF1,GE,EK,PW,MU,KU,RE,WN,SP,F-WF1,WF1,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,F-WPF4,WPF4,FTG,FTGUE",
     u"DE,EN,FR,F-FS1,FS1,MA,K-MA,BI,CH,PH,F-PF1,PF1,GE,EK,PW,MU,KU,RE,WN,SP,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,F-WPF4,WPF4,FTG,FTGUE,[AV],[SV]"},
    {u"NI", u"NI: Realschule RS", u"DE,EN,K-EN,F-FS1,FS1,MA,K-MA,PH,CH,BI,IF,GE,PO,EK,WI,TE,HW,MU,KU,WE,TG,RE,WN,SP,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,F-WPF4,WPF4,FTG,FTGUE",
     u"DE,EN,K-EN,F-FS1,FS1,MA,K-MA,PH,CH,BI,IF,GE,PO,EK,WI,TE,HW,MU,KU,WE,TG,RE,WN,SP,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,F-WPF4,WPF4,FTG,FTGUE,[AV],[SV]"},
    {u"NI", u"NI: Hauptschule HS", u"DE,EN,K-EN,F-FS1,FS1,MA,K-MA,PH,CH,BI,IF,GE,PO,EK,WI,TE,HW,MU,KU,WE,TG,RE,WN,SP,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,F-WPF4,WPF4,F-WF1,WF1,F-WF2,WF2,FTG,FTGUE", kWieTabelle},
    {u"NI", u"NI: Grundschule GS 3-4", u"DE,F-FS1,FS1,SU,RE,MA,MU,KU,WE,TG,SP,F-HS,HS,FTG,FTGUE",
     u"DE,FS1,SU,RE,MA,MU,KU,WE,TG,SP,HS,FTG,FTGUE,[AV],[SV]"},
    {u"RP", u"RP: Gymnasium GY 7-10", u"F-RE,RE,DE,EN,FR,LA,MA,EK,GE,SO,PH,CH,BI,MU,KTW,SP,PF1,F-WF1,WF1,F-WF2,WF2,F-WF3,WF3,F-WF4,WF4,(MIT),(VHT),KZ-VS,FTGE,FTGUE",
     u"RE,DE,EN,FR,LA,MA,EK,GE,SO,PH,CH,BI,MU,KTW,SP,PF1,F-WF1,WF1,F-WF2,WF2,F-WF3,WF3,F-WF4,WF4,(MIT),(VHT),KZ-VS,FTGE,FTGUE"},
    {u"RP", u"RP: Orientierungsstufe OS 5-6", u"F-RE,RE,DE,EN,FR,LA,MA,EK,NW,MU,KU,SP,(MIT),(VHT),KZ-VS,FTGE,FTGUE",
     u"RE,DE,EN,FR,LA,MA,EK,NW,MU,KU,SP,(MIT),(VHT),KZ-VS,FTGE,FTGUE"},
    {u"RP", u"RP: Grundschule GS 3-4", u"RE,DE,MG,SG,RS,LS,SU,MA,MU,SP,KTW,SF,HSU,KZ-VS,FTGE,FTGUE", kWieTabelle},
    {u"NW", u"NW: Grundschule GS 3-4", u"RE,DE,SG,LS,RS,EN,SU,MA,SP,MU,KU,AV,SV,LB,ZV,SST,VB,KV,KB,FTG,FTGUE,FST,FSTUE,KZ-VS", kWieTabelle},
    {u"SH", u"SH: Grundschule GS", u"RE,DE,SR,EN,MA,HSU,MU,KU,TXW,TW,SP,FTG", kWieTabelle},
    {u"BE", u"BE: Grundschule GS 6", u"DE,SG,LS,TV,RS,F-FS,FS,FSm,FSs,MA,BI,EK,GS,KU,MU,SP,F-WF1,WF1,FTG,FTGUE,FST,FSTUE,VSP",
     u"DE,SG,LS,TV,RS,F-FS,FS,FSm,FSs,MA,BI,EK,GS,KU,MU,SP,WF1,FTG,FTGUE,FST,FSTUE,VSP"},
    {u"BE", u"BE: Grundschule GS 5", u"DE,SG,LS,TV,RS,F-FS,FS,FSm,FSs,MA,NW,GO,GP,KU,MU,SP,F-WF1,WF1,FTG,FTGUE,FST,FSTUE,VSP",
     u"DE,SG,LS,TV,RS,F-FS,FS,FSm,FSs,MA,NW,GO,GP,KU,MU,SP,WF1,FTG,FTGUE,FST,FSTUE,VSP"},
    {u"BE", u"BE: Grundschule GS 3-4", u"DE,SG,LS,TV,RS,SU,F-FS,FS,MA,SU,KU,MU,SP,F-WF1,WF1,FTG,FTGUE,FST,FSTUE,VSP",
     u"DE,SG,LS,TV,RS,SU,FS,MA,SU,KU,MU,SP,WF1,FTG,FTGUE,FST,FSTUE,VSP"},
    {u"BE", u"BE: Grundschule GS 2", u"DE,SG,LS,RS,SU,MA,KU,MU,SP,F-WF1,WF1,FTG,FTGUE,FST,FSTUE,VSP", kWieTabelle},
    {u"HE", u"HE: Realschule RS", u"AV,SV,RE,DE,F-FS1,FS1,EK,GE,PW,SP,MA,BI,CH,PH,AL,KU,MU,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,F-WPF4,WPF4,F-WF1,WF1,F-WF2,WF2,FTG,FTGUE,FST,FSTUE,KZ-VS",
     u"AV,SV,RE,DE,FS1,EK,GE,PW,SP,MA,BI,CH,PH,AL,KU,MU,WPF1,WPF2,WPF3,WPF4,WF1,WF2,FTG,FTGUE,FST,FSTUE,KZ-VS"},
    {u"HE", u"HE: Hauptschule HS", u"AV,SV,RE,DE,EN,K-EN,EK,GE,PW,SP,MA,BI,CH,PH,AL,KU,MU,F-WPF1,WPF1,F-WPF2,WPF2,F-WPF3,WPF3,F-WPF4,WPF4,F-WF1,WF1,F-WF2,WF2,FTG,FTGUE,FST,FSTUE,KZ-VS",
     u"AV,SV,RE,DE,EN,K-EN,EK,GE,PW,SP,MA,BI,CH,PH,AL,KU,MU,WPF1,WPF2,F-WPF3,WPF3,WPF4,WF1,WF2,FTG,FTGUE,FST,FSTUE,KZ-VS"},
    {u"HE", u"HE: Gesamtschule GES", u"AV,SV,RE,DE,F-FS1,FS1,GL,EK,GE,PW,AL,MA,K-MA,NW,K-NW,BI,K-BI,CH,K-CH,PH,K-PH,KU,MU,SP,F-WPF1,WPF1,F-WPF2,WPF2,F-WF1,WF1,F-WF2,WF2,F-WF3,WF3,F-WF4,WF4,FTG,FTGUE,FST,FSTUE,KZ-VS",
     u"AV,SV,RE,DE,FS1,GL,EK,GE,PW,AL,MA,K-MA,NW,K-NW,BI,K-BI,CH,K-CH,PH,K-PH,KU,MU,SP,WPF1,WPF2,WF1,WF2,WF3,WF4,FTG,FTGUE,FST,FSTUE,KZ-VS"},
    {u"HE", u"HE: Grundschule GS 3-4", u"AV,SV,RE,DE,SU,MA,KU,WT,MU,SP,F-FS1,FS1,F-MSP,MSP,FTG,FTGUE,FST,FSTUE,KZ-VS",
     u"AV,SV,RE,DE,SU,MA,KU,WT,MU,SP,FS1,MSP,FTG,FTGUE,FST,FSTUE,KZ-VS"},
    {u"TH", u"TH: Regelschule RGS", u"K-DE,DE,F-FS1,K-FS1,FS1,F-FS2,K-FS2,FS2,K-MA,MA,KPH,PH,CH,BI,F-RE,RE,GE,CO,AS,SO,MU,KU,WE,SP,WRT,F-WF1,WF1,F-WPF1,WPF1,FTG,FTGUE,KZ-VS",
     u"K-DE,DE,K-FS1,FS1,K-FS2,FS2,K-MA,MA,KPH,PH,CH,BI,RE,GE,CO,AS,SO,MU,KU,WE,SP,WRT,WF1,WPF1,FTG,FTGUE,KZ-VS"},
    {u"TH", u"TH: Grundschule GS", u"DE,HS,MA,WE,F-RE,RE,KU,MU,SG,SP,F-F1,F1,FTG,FTGUE,KZ-VS",
     u"DE,HS,MA,WE,RE,KU,MU,SG,SP,F1,FTG,FTGUE,KZ-VS"},
    {u"ST", u"ST: Fehltage", u"FTG,FTGUE", nullptr},
    {u"ST", u"ST: Versetzungsvermerk KZ-VS", u"KZ-VS", nullptr},
    {u"ST", u"ST: Lernverhalten,Sozialverhalten LV,SV", u"LV,SV", nullptr},
    {u"ST", u"ST: Förderschule L 7-9", u"LV,SV,DE,MA,EN,BI,PH,CH,GE,GP,SO,RE,ET,WI,TE,HW,MU,KU,SP,KZ-VS,FTGE,FTGUE", kWieTabelle},
    {u"ST", u"ST: Förderschule L 5-6", u"LV,SV,DE,MA,BI,PH,GE,GP,RE,ET,EN,GS,HW,MU,SP,KZ-VS,FTGE,FTGUE", kWieTabelle},
    {u"ST", u"ST: Förderschule L 3-4", u"LV,SV,DE,MA,SA,RE,ET,GS,SP,MU,KZ-VS,FTGE,FTGUE", kWieTabelle},
    {u"ST", u"ST: Gymnasium 5-9", u"SV,LV,DE,F-FS1,FS1,F-FS2,FS2,F-FS3,FS3,MA,BI,PH,GE,GP,SO,RE,ET,MU,KU,SP,AS,F-WPF1,WPF1,F-WPF2,WPF2,KZ-VS,FTGE,FTGUE", kWieTabelle},
    {u"ST", u"ST: Sekundarschule 7-10", u"SV,LV,DE,EN,MA,BI,PH,CH,,AS,GP,GE,SO,RE,ET,WI,TE,HW,MU,KU,SP,F-FS2,FS2,F-WPF1,WPF1,KZ-VS,FTGE,FTGUE", kWieTabelle},
    {u"ST", u"ST: Sekundarschule 5-6", u"SV,LV,DE,EN,MA,BI,PH,GP,GE,RE,ET,TE,HW,MU,KU,SP,KZ-VS,FTGE,FTGUE", kWieTabelle},
    {u"ST", u"ST: Grundschule", u"LV,SV,DE,MA,SA,RE,ET,EN,MU,GS,SP,KZ-VS,FTGE,FTGUE", kWieTabelle},
};

// 1 << 20 is 1,048,576 bytes; a file of exactly this size is still accepted.
constexpr qint64 kMaxDateigroesse = 1 << 20;

// The lines of one state (an empty state: the lines of every state) for the kind of list.
void vorgaben(TFaecherlistenArt art, const QString &land, QStringList &zeilen)
{
    // Goes through the table from top to bottom, so the order of its entries is the order the user
    // sees.
    for (const TFaecherlisteVorgabe &v : kVorgaben) {
        // An empty land matches only entries whose Land is empty, and a state matches only its
        // own; the two groups never mix within one call.
        if (QString::fromUtf16(v.Land) != land)
            continue;
        // Starts from the grade table's list, which the overview then keeps, replaces or drops.
        // "NI: Fehltage" gives "NI: Fehltage=FTG,FTGUE" for both kinds, "NI: Arbeits- u.
        // Sozialverhalten AV,SV" ends in "KZ-AV,KZ-SV" for the table and in "[AV],[SV]" for the
        // overview, and "NI: AV+SV+VS+FTG" is missing from the overview.
        const char16_t *liste = v.Zensurentabelle;
        if (art == TFaecherlistenArt::Zensurenuebersicht) {
            if (!v.Zensurenuebersicht)
                continue;
            // Compares pointers, not text: only entries that name kWieTabelle itself keep the
            // table's list. An ordinary literal with the same content would not count as the
            // marker.
            if (v.Zensurenuebersicht != kWieTabelle)
                liste = v.Zensurenuebersicht;
        }
        // Builds the form that FaecherlisteName and FaecherlisteSpalten take apart again.
        zeilen << QString::fromUtf16(v.Name) + QLatin1Char('=') + QString::fromUtf16(liste);
    }
}
}  // namespace

QStringList FaecherlistenVorgaben(TFaecherlistenArt art, const QString &bundesland)
{
    // The general lines come before those of the state; an unknown state simply adds none.
    QStringList zeilen;
    // The lines for every state are the grade table's only.
    if (art == TFaecherlistenArt::Zensurentabelle)
        vorgaben(art, QString(), zeilen);
    // Without this test an empty state would match the general entries a second time and list them
    // twice for the grade table.
    if (!bundesland.isEmpty())
        vorgaben(art, bundesland, zeilen);
    return zeilen;
}

// Turns field names into column keys, in the order of the fields. For the grade table "Note_DE",
// "Fach_WPF1", "Kurs_MA" and "Text_X" become "DE,F-WPF1,K-MA"; the text field drops out. Repeated
// fields give repeated keys.
QString SpaltenlisteAusFeldnamen(TFaecherlistenArt art, const QStringList &feldnamen)
{
    const bool uebersicht = art == TFaecherlistenArt::Zensurenuebersicht;
    QStringList keys;
    for (const QString &feld : feldnamen) {
        // Keeps what stands before the first "@", or the whole name when there is none.
        QString k = feld.section(QLatin1Char('@'), 0, 0);
        // Decided on the original prefix, before the replacements below change it; "Text_" counts
        // at first so that the two behaviour fields get as far as their replacement.
        bool zaehlt = k.startsWith(QLatin1String("Text_")) || k.startsWith(QLatin1String("Note_")) ||
                      k.startsWith(QLatin1String("Fach_")) || k.startsWith(QLatin1String("Kurs_"));
        if (uebersicht) {
            // Absence fields such as "FTG" become columns only in the overview; for the grade
            // table they fail the test below.
            zaehlt = zaehlt || k.startsWith(QLatin1String("FTG")) || k.startsWith(QLatin1String("FST")) ||
                     k.startsWith(QLatin1String("VSP"));
            // 21 is the length of "Text_Arbeitsverhalten", 20 below that of
            // "Text_Sozialverhalten". Once replaced, the key no longer contains "Text_" and so
            // passes the last filter.
            if (const qsizetype i = k.indexOf(QLatin1String("Text_Arbeitsverhalten")); i >= 0)
                k.replace(i, 21, QStringLiteral("[AV]"));
            if (const qsizetype i = k.indexOf(QLatin1String("Text_Sozialverhalten")); i >= 0)
                k.replace(i, 20, QStringLiteral("[SV]"));
        }
        if (!zaehlt)
            continue;
        // All three prefixes handled from here on are 5 characters long. Grades lose theirs, while
        // subject names and courses get the short "F-" and "K-" used in the built-in lists.
        if (const qsizetype i = k.indexOf(QLatin1String("Note_")); i >= 0)
            k.remove(i, 5);
        if (const qsizetype i = k.indexOf(QLatin1String("Fach_")); i >= 0)
            k.replace(i, 5, QStringLiteral("F-"));
        if (const qsizetype i = k.indexOf(QLatin1String("Kurs_")); i >= 0)
            k.replace(i, 5, QStringLiteral("K-"));
        // Drops the text fields that are still left. For the grade table this includes the two
        // behaviour fields, as they are replaced only for the overview.
        if (k.contains(QLatin1String("Text_")))
            continue;
        keys << k;
    }
    return keys.join(QLatin1Char(','));
}

QString FaecherlisteName(const QString &zeile)
{
    // A line without "=" comes back whole, which is why the reader tests for the sign separately.
    return zeile.section(QLatin1Char('='), 0, 0);
}

QString FaecherlisteSpalten(const QString &zeile)
{
    // Only the first "=" divides: "A=B=C" has the name "A" and the columns "B=C". A line without
    // one has no columns.
    const qsizetype i = zeile.indexOf(QLatin1Char('='));
    return i < 0 ? QString() : zeile.mid(i + 1);
}

// Checks the complete content before giving anything out: one bad line rejects the file, and
// zeilen then keeps what it held.
bool FaecherlistenAusDaten(const QByteArray &daten, QStringList &zeilen, QString *fehler)
{
    // Returns false itself, so each check can store its reason and leave in one statement; callers
    // not interested in the reason pass a null fehler.
    auto abweisen = [fehler](const QString &grund) {
        if (fehler)
            *fehler = grund;
        return false;
    };
    // Tested before decoding, so oversized data is never converted or split.
    if (daten.size() > kMaxDateigroesse)
        return abweisen(QStringLiteral("Die Datei ist zu groß für eine Fächerlisten-Datei."));
    const QString text = formats::fromUtf8OrWindows1252(daten);
    QStringList gelesen;
    // Works on a copy of each line, since the line end is cut off in place.
    for (QString zeile : text.split(QLatin1Char('\n'))) {
        // Splitting at the line feed leaves the carriage return of Windows line ends. It must go
        // before the control character test, which would otherwise reject every file that
        // FaecherlistenSchreiben produces.
        if (zeile.endsWith(QLatin1Char('\r')))
            zeile.chop(1);
        // Skips blank lines, among them the empty piece after the last line end.
        if (zeile.trimmed().isEmpty())
            continue;
        // Control characters point to a file that is not text at all. A tab is allowed; a carriage
        // return in the middle of a line is not.
        for (const QChar ch : std::as_const(zeile))
            if (ch.category() == QChar::Other_Control && ch != QLatin1Char('\t'))
                return abweisen(QStringLiteral("Die Datei enthält keine Fächerlisten (Steuerzeichen im Text)."));
        // The name must hold more than blanks, but the list may be empty: "Test=" is accepted,
        // "=DE,MA" is not.
        if (!zeile.contains(QLatin1Char('=')) || FaecherlisteName(zeile).trimmed().isEmpty())
            return abweisen(QStringLiteral("Die Datei enthält keine Fächerlisten: jede Zeile muss die Form "
                                           "\"Bezeichnung=Fächerliste\" haben."));
        gelesen << zeile;
    }
    // Reached with nothing collected when the file is empty or has only blank lines.
    if (gelesen.isEmpty())
        return abweisen(QStringLiteral("Die Datei enthält keine Fächerlisten."));
    // The only place that touches the caller's list, after every line has passed.
    zeilen = gelesen;
    return true;
}

bool FaecherlistenLesen(const QString &datei, QStringList &zeilen, QString *fehler)
{
    // Closed by its destructor on each way out.
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) {
        if (fehler)
            *fehler = QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.").arg(QFileInfo(datei).fileName());
        return false;
    }
    // Asks for the size before reading, so a huge file is not loaded first. FaecherlistenAusDaten
    // tests again on the bytes themselves, which also covers callers that bring their data from
    // elsewhere.
    if (f.size() > kMaxDateigroesse) {
        if (fehler)
            *fehler = QStringLiteral("Die Datei ist zu groß für eine Fächerlisten-Datei.");
        return false;
    }
    return FaecherlistenAusDaten(f.readAll(), zeilen, fehler);
}

bool FaecherlistenSchreiben(const QString &datei, const QStringList &zeilen, QString *fehler)
{
    os::PrivateFile f(datei);
    if (f.open(QIODevice::WriteOnly)) {
        // Each line ends in CR LF, the last one too. An empty list therefore writes a single line
        // end, which the reader later refuses as holding no lists.
        f.write(formats::toWindows1252(zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        // Success is reported only after the commit; a failed open and a failed commit both fall
        // through to the one message below.
        if (f.commit())
            return true;
    }
    if (fehler)
        *fehler = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.").arg(QFileInfo(datei).fileName());
    return false;
}
