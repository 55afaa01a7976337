/*
 * Works out, from plain values, what a report-card window may offer and which texts, names and
 * field contents it uses: lock state, captions, file name, checkbox values, field kinds,
 * quick-entry targets, annotation marks and appended text modules. Each function depends on
 * nothing but its arguments and constant tables and touches no widget or database, so no order of
 * calls is needed. Some work as pairs: the checkbox test and toggle read one table of value pairs,
 * and the standard annotation texts are keyed by the marks that the mark sequence hands out. An
 * empty optional means there is nothing to write.
 */
#include "reportcards/ZLZeugnisFenster.h"

// Builds the state in layers, and later blocks override earlier ones, so their order is part of
// the rule. First Locked is settled, then the archive or normal branch fills the switches, then
// the blocks for lock text, missing KVZ, read-only database and empty card correct them. Moving a
// block changes results: a card that is both archived and Leer ends with Drucken false just
// because the Leer block comes last.
TZeugnisLockState UpdateLockState(const TZeugnisLockEingabe &e)
{
    TZeugnisLockState s;
    // A document without form fields is read-only, unless protection is off for good.
    s.Locked = e.KeineFelder && !e.FormularschutzAUS;
    // Nothing usable loaded: whatever the editor shows must never be stored.
    if (e.ReadOnlyDB || e.Leer)
        s.Locked = true;
    s.ArchivOderGesperrt = e.Archiv || e.SchuelerGesperrt || e.ZeugnisGesperrt;
    // Archived and locked cards can't be edited but can still be printed and written to PDF.
    // FormularschutzAUS has no effect here, since Locked is set again regardless of it.
    if (s.ArchivOderGesperrt) {
        s.Locked = true;
        s.EditorReadOnly = true;
        s.Drucken = true;
        s.PDF = true;
        s.Archivtext = QStringLiteral("Zeugnis Archiv");
    } else {
        // Editing switches follow the lock, while Formular, Loeschen, Drucken and PDF do not: a
        // document without form fields is read-only here, yet can still be deleted or printed.
        s.EditorReadOnly = s.Locked;
        const bool frei = !s.Locked;
        s.Feldmarken = s.Uebernehmen = s.Speichern = s.Textbausteine = s.Werkzeuge = s.Kopfdaten = s.Feldliste = frei;
        s.Schnelleingabe = frei && e.Werkzeugleiste;
        s.Formular = s.Loeschen = s.Drucken = s.PDF = s.Hilfsfunktionen = true;
    }
    // Replaces the archive text set above. When card and pupil are both locked, the card's text
    // wins.
    if (e.SchuelerGesperrt || e.ZeugnisGesperrt) {
        s.Archivtext = e.ZeugnisGesperrt ? QStringLiteral("Zeugnis gesperrt") : QStringLiteral("Sch\u00FCler gesperrt");
        s.LockBild = true;
    }
    // Without KVZ printing is the one output left; PDF goes off even for an archived card, where
    // the branch above had allowed it.
    if (!e.KVZ) {
        s.Textbausteine = s.PDF = s.Speichern = s.Loeschen = s.Formular = s.Uebernehmen = false;
        s.Werkzeuge = s.Schnelleingabe = s.Feldmarken = false;
        s.Drucken = true;
    }
    // Saving is already off through Locked. This takes back Loeschen and Formular, which the
    // normal branch grants whatever the lock says; Drucken is left as it was.
    if (e.ReadOnlyDB) {
        s.Kontextmenue = false;
        s.Loeschen = s.Formular = s.Uebernehmen = false;
    }
    s.Navigation = !e.Einzelzeugnis;
    // Must stay after the blocks above, as each of them may have set Drucken to true.
    if (e.Leer) {
        s.Loeschen = s.Formular = s.Drucken = s.Hilfsfunktionen = s.PDF = false;
        s.Speichern = s.Uebernehmen = s.Kopfdaten = false;
    }
    return s;
}

QString ZeugnisCaption(int halbjahr, const QString &schuljahr, int stufe, bool readOnly)
{
    QString c = QStringLiteral("Zeugnis %1. Halbjahr %2  -  Jahrgangsstufe %3").arg(halbjahr).arg(schuljahr).arg(stufe);
    if (readOnly)
        c += QStringLiteral("  (schreibgesch\u00FCtzt)");
    return c;
}

QString ZeugnisFehlerCaption(bool readOnly)
{
    QString c = QStringLiteral("Zeugnis - Fehler");
    if (readOnly)
        c += QStringLiteral("  (schreibgesch\u00FCtzt)");
    return c;
}

// Shortens keys by their prefix: "Note_DE", "Fach_DE", "Text_AG" give "DE,F-DE,T-AG". Grades carry
// no mark, and a key with another prefix goes in unchanged.
QString FeldlisteAlsSpalten(const QStringList &keys)
{
    QStringList out;
    out.reserve(keys.size());
    for (QString k : keys) {
        if (k.startsWith(QLatin1String("Note_")))
            k.remove(0, 5);
        else if (k.startsWith(QLatin1String("Fach_")))
            k.replace(0, 5, QStringLiteral("F-"));
        else if (k.startsWith(QLatin1String("Kurs_")))
            k.replace(0, 5, QStringLiteral("K-"));
        else if (k.startsWith(QLatin1String("Text_")))
            k.replace(0, 5, QStringLiteral("T-"));
        out << k;
    }
    return out.join(QLatin1Char(','));
}

QString ZeugnisDateiname(const QString &schuljahr, int halbjahr, const QString &name, const QString &vorname)
{
    // Name and first name go in through one two-argument call, so a "%4" inside the name is not
    // taken for a placeholder. With "2023/24", 1, "Muster", "Eva" the result after the slash is
    // removed is "ZG-202324-1 Muster_Eva".
    QString s = QStringLiteral("ZG-%1-%2 %3_%4").arg(schuljahr).arg(halbjahr).arg(name, vorname);
    const int slash = s.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        s.remove(slash, 1);
    return s;
}

namespace {
struct Paar {
    const char *an;
    const char *aus;
};
// Each row is one spelling of on and off. No value occurs twice, even ignoring case, so at most
// one row matches and the order of rows doesn't matter.
constexpr Paar kFormen[] = {{"on", "off"}, {"yes", "no"}, {"T", "F"}, {"1", "0"}, {"true", "false"}};
} // namespace

// Compares the whole trimmed value; an empty or unknown one counts as off.
bool AnkreuzfeldAn(const QString &parameter)
{
    const QString p = parameter.trimmed();
    for (const Paar &f : kFormen)
        if (p.compare(QLatin1String(f.an), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Toggles within the spelling the parameter already uses, so "yes" becomes "no" and "1" becomes
// "0". An object named ANKREUZFELD skips the table and gets "true" or "false", as does a value
// found in no row; an empty parameter therefore turns into "true".
QString AnkreuzfeldUmschalten(const QString &objektname, const QString &parameter)
{
    const bool an = AnkreuzfeldAn(parameter);
    if (objektname.compare(QLatin1String("ANKREUZFELD"), Qt::CaseInsensitive) != 0) {
        const QString p = parameter.trimmed();
        for (const Paar &f : kFormen) {
            const bool istAn = p.compare(QLatin1String(f.an), Qt::CaseInsensitive) == 0;
            const bool istAus = p.compare(QLatin1String(f.aus), Qt::CaseInsensitive) == 0;
            if (istAn || istAus) {
                // Keep the letter case the parameter was written in.
                const bool gross = p == p.toUpper() && p != p.toLower();
                // The table's spelling is returned unless the whole value is in capitals: "ON"
                // gives "OFF", "Yes" gives "no". Digits equal their own lower case and so don't
                // count as capitals.
                QString neu = QLatin1String(istAn ? f.aus : f.an);
                return gross ? neu.toUpper() : neu;
            }
        }
    }
    return an ? QStringLiteral("false") : QStringLiteral("true");
}

bool FeldMitDurchschnitt(const QString &feldname)
{
    return feldname.contains(QLatin1String("Note_")) || feldname.contains(QLatin1String("Kurs_")) ||
           feldname.contains(QLatin1String("Zeitrichtwert_LF"));
}

// Needs the full name with its "@" suffix, in exact letter case. An empty name gives false, which
// the editor's mouse handler relies on outside fields.
bool IstKopfFussFeld(const QString &feldname)
{
    static const QStringList namen = {
        QStringLiteral("Schuljahr@zeugnis"),     QStringLiteral("Halbjahr@zeugnis"),
        QStringLiteral("Halbjahr12@zeugnis"),    QStringLiteral("Klasse@zeugnis"),
        QStringLiteral("Name@schueler"),         QStringLiteral("Vorname@schueler"),
        QStringLiteral("Geburtsort@schueler"),   QStringLiteral("Geburtsdatum@schueler"),
        QStringLiteral("Abschluss@schueler"),    QStringLiteral("Abschluss@zeugnis"),
        QStringLiteral("AbschlussGB@zeugnis"),   QStringLiteral("FTG@zeugnis"),
        QStringLiteral("FTGUE@zeugnis"),         QStringLiteral("FTGE@zeugnis"),
        QStringLiteral("FST@zeugnis"),           QStringLiteral("FSTUE@zeugnis"),
        QStringLiteral("FSTE@zeugnis"),          QStringLiteral("VSP@zeugnis"),
        QStringLiteral("VSPUE@zeugnis"),         QStringLiteral("Ausstellungsdatum@zeugnis"),
        QStringLiteral("Ausstellungsort@zeugnis"), QStringLiteral("Konferenzdatum@zeugnis"),
        QStringLiteral("Versetzungsvermerk@zeugnis"), QStringLiteral("Schulname1@schule"),
        QStringLiteral("Schulname2@schule"),     QStringLiteral("Schulname3@schule"),
        QStringLiteral("Stufe@zeugnis")};
    return namen.contains(feldname);
}

// Matches parts of the name, so "FTG" also covers "FTGUE@zeugnis" and "Schulname" all three school
// name lines. The set differs from IstKopfFussFeld: "Halbjahr@zeugnis" belongs there but not here.
bool IstKopfdatenObjekt(const QString &objektname)
{
    static const char *const teile[] = {"FTG", "FST", "VSP", "Ausstellungsort@zeugnis", "Ausstellungsdatum@zeugnis",
                                        "Schulname", "Name@schueler", "Geburtsdatum@schueler", "Geburtsort@schueler",
                                        "Klasse@zeugnis", "Stufe@zeugnis", "Schuljahr@zeugnis"};
    for (const char *t : teile)
        if (objektname.contains(QLatin1String(t)))
            return true;
    return false;
}

// Codes beginning with FTG count days, all others hours. Only exactly 1 takes the singular; 0
// gives "Tage" or "Stunden".
QString FehlzeitEinheit(const QString &code, int anzahl)
{
    const bool tage = code.startsWith(QLatin1String("FTG"));
    if (anzahl == 1)
        return tage ? QStringLiteral("Tag") : QStringLiteral("Stunde");
    return tage ? QStringLiteral("Tage") : QStringLiteral("Stunden");
}

// The key must come without its "@zeugnis" suffix, as the table compares whole keys.
QString TBBereichFromField(const QString &key)
{
    static const QList<QPair<QString, QString>> feste = {
        {QStringLiteral("Text_Bemerkungen"), QStringLiteral("BM")},
        {QStringLiteral("Text_Arbeitsverhalten"), QStringLiteral("AV")},
        {QStringLiteral("Text_Sozialverhalten"), QStringLiteral("SV")},
        {QStringLiteral("Text_AG"), QStringLiteral("AG")},
        {QStringLiteral("Text_Interessen"), QStringLiteral("IN")},
        {QStringLiteral("Text_Schreiben"), QStringLiteral("DE:SR")},
        {QStringLiteral("Text_Lesen"), QStringLiteral("DE:LE")},
        {QStringLiteral("Text_Sprechen"), QStringLiteral("DE:SP")},
        {QStringLiteral("Text_Zahlen"), QStringLiteral("MA:ZA")},
        {QStringLiteral("Text_Messen"), QStringLiteral("MA:ME")},
        {QStringLiteral("Text_RaumForm"), QStringLiteral("MA:RF")},
        {QStringLiteral("Text_Mathe"), QStringLiteral("MA")},
        {QStringLiteral("Text_BOM"), QStringLiteral("BOM")},
        {QStringLiteral("Text_BPS"), QStringLiteral("BPS")}};
    for (const auto &[k, bereich] : feste)
        if (k == key)
            return bereich;
    // Other keys give up to five characters of the part after the first underscore:
    // "Text_Englisch" becomes "Engli". A key without an underscore gives an empty string.
    return key.section(QLatin1Char('_'), 1, 1).left(5);
}

// Gives five numbered captions for the two behaviour groups, such as "AV1" to "AV5" for NI, but a
// single "AG" for any other group, whatever the state.
QStringList SchnellCaptions(TSchnellGruppe gruppe, const QString &bundesland)
{
    QString praefix;
    if (gruppe == TSchnellGruppe::Arbeitsverhalten)
        praefix = bundesland == QLatin1String("NI") ? QStringLiteral("AV")
                  : bundesland == QLatin1String("NW") ? QStringLiteral("AS")
                                                      : QStringLiteral("B");
    else if (gruppe == TSchnellGruppe::Sozialverhalten)
        praefix = bundesland == QLatin1String("NI") ? QStringLiteral("SV")
                  : bundesland == QLatin1String("NW") ? QStringLiteral("LL")
                                                      : QStringLiteral("C");
    else
        return {QStringLiteral("AG")};
    QStringList out;
    for (int i = 1; i <= 5; ++i)
        out << praefix + QString::number(i);
    return out;
}

// An empty result means the group has no target field; that holds for every state but NI.
QString SchnellZielfeld(TSchnellGruppe gruppe, const QString &bundesland)
{
    if (bundesland != QLatin1String("NI"))
        return {};
    switch (gruppe) {
    case TSchnellGruppe::Arbeitsverhalten:
        return QStringLiteral("Text_Arbeitsverhalten@zeugnis");
    case TSchnellGruppe::Sozialverhalten:
        return QStringLiteral("Text_Sozialverhalten@zeugnis");
    case TSchnellGruppe::AG:
        return QStringLiteral("Text_AG@zeugnis");
    }
    return {};
}

// The sequence ends after "*2)" and does not wrap round: "*2)" or any other text gives no next
// mark.
std::optional<QString> AnmerkungNaechste(const QString &vorhanden)
{
    const QString v = vorhanden.trimmed();
    if (v.isEmpty())
        return QStringLiteral("*1)");
    if (v == QLatin1String("*1)"))
        return QStringLiteral("*2)");
    return std::nullopt;
}

// Compares without trimming, so the mark must be passed exactly as AnmerkungNaechste returns it.
QString AnmerkungStandardtext(const QString &zeichen)
{
    if (zeichen == QLatin1String("*1)"))
        return QStringLiteral("*1) Note aus dem 1. Schulhalbjahr");
    if (zeichen == QLatin1String("*2)"))
        return QStringLiteral("*2) Note aus dem 2. Schulhalbjahr");
    return {};
}

std::optional<QString> TextAnhaengen(const QString &feldtext, const QString &baustein)
{
    // An empty field takes the module alone; a field that holds the module's
    // text (in any letter case) stays as it is, so a second press adds nothing.
    if (feldtext.trimmed().isEmpty())
        return baustein;
    // The match is on any part of the text, so "gut" counts as present in "Sehr gute Arbeit". An
    // empty module likewise changes nothing in a filled field.
    if (feldtext.contains(baustein, Qt::CaseInsensitive))
        return std::nullopt;
    return feldtext + QLatin1Char(' ') + baustein;
}
