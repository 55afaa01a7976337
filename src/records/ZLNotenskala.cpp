#include "records/ZLNotenskala.h"

#include "core/Data.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <QSqlRecord>

namespace {
// The kinds of field a value may stand in.
enum Feld : unsigned { Fach = 1, Kopfnote = 2, Fehlzeit = 4, Ankreuz = 8, Noten = Fach | Kopfnote, Jedes = 15 };

// The absence fields and their kin ("FTG", "FTGE", "FSTUE", "VSP"): their entries carry a count.
bool istFehlzeit(const QString &fachKZ)
{
    const QString kz = fachKZ.trimmed().toUpper();
    return kz.startsWith(QLatin1String("FTG")) || kz.startsWith(QLatin1String("FST")) ||
           kz.startsWith(QLatin1String("VSP"));
}

Feld feldArt(const QString &fachKZ)
{
    const QString kz = fachKZ.trimmed().toUpper();
    if (kz.startsWith(QLatin1String("AKTB_")))
        return Ankreuz;
    if (istFehlzeit(kz))
        return Fehlzeit;
    // "AV"/"SV" on a card ("Note_AV"), "KZ-AV"/"KZ-SV" in the grade collection.
    if (kz == QLatin1String("AV") || kz == QLatin1String("SV") || kz.startsWith(QLatin1String("KZ-")))
        return Kopfnote;
    return Fach;
}

// A whole number, with "+" or "-" and a suffix the grade table appends ("*",
// "**", "*)", "**)", "(1)", "(2)"); -1 for any other text.
int ganzeZahl(const QString &n)
{
    static const QRegularExpression zahl(
        QStringLiteral("^([0-9]+)\\s*(\\+|-)?\\s*(\\*|\\*\\*|\\*\\)|\\*\\*\\)|\\(1\\)|\\(2\\))?$"));
    const QRegularExpressionMatch m = zahl.match(n);
    if (!m.hasMatch())
        return -1;
    const QString ziffern = m.captured(1);
    return ziffern.size() > 4 ? 99999 : ziffern.toInt();
}

// A decimal number written with "," or "."; nullopt for any other text.
std::optional<double> dezimal(const QString &n)
{
    static const QRegularExpression zahl(QStringLiteral("^([0-9]{1,4})[,.]([0-9]{1,4})$"));
    const QRegularExpressionMatch m = zahl.match(n);
    if (!m.hasMatch())
        return std::nullopt;
    return (m.captured(1) + QLatin1Char('.') + m.captured(2)).toDouble();
}

// The scales a row speaks of.
enum Skalen : unsigned { AufNoten = 1, AufPunkten = 2, AufJeder = 3 };

unsigned skalaBit(TSkala skala)
{
    return skala == TSkala::Punkte ? AufPunkten : AufNoten;
}

// A whole number with "+" or "-": the grade 1 to 6 of a tendency, or points typed with one.
bool mitZeichen(const QString &n)
{
    static const QRegularExpression zeichen(QStringLiteral("^[0-9]+\\s*(\\+|-)"));
    return zeichen.match(n).hasMatch();
}

// The number a slip still is: blanks and stray marks between digits taken out, the
// marks that close it dropped; the text itself when none of these is in it.
QString ohneTrenner(const QString &n)
{
    static const QRegularExpression trenner(QStringLiteral("\\s|(?<=[0-9])[^\\w\\s.,+*()-](?=[0-9])"));
    static const QRegularExpression schluss(QStringLiteral("[^\\w\\s+*()-]+$"));
    QString ziffern = n;
    ziffern.remove(trenner);
    ziffern.remove(schluss);
    return ziffern;
}

const char *const kNurNoten = "Dieses Zeugnis hat Noten von 1 bis 6.";
const char *const kNurPunkte = "Dieses Zeugnis hat Punkte von 0 bis 15, ohne Tendenz.";

struct Regel {
    const char *wert; // the values of the row, as an example
    unsigned felder;  // the kinds of field the row speaks of
    unsigned skalen;  // the scales of card the row speaks of
    bool (*passt)(const QString &note, const QStringList &kuerzel);
    bool behalten;
    const char *grund; // why a refused value is refused
};

// Read from the top; the first row that fits decides. The rows that keep what
// schools write come first; below them the slips.
const Regel kRegeln[] = {
    {"", Jedes, AufJeder, [](const QString &n, const QStringList &) { return n.isEmpty(); }, true, nullptr},
    {"Ankreuzstatus", Ankreuz, AufJeder, [](const QString &, const QStringList &) { return true; }, true, nullptr},
    {"NE, TG", Noten, AufJeder, [](const QString &n, const QStringList &k) { return k.contains(n.toLower()); }, true,
     nullptr},
    // An absence is a count, not a grade; "no absence" is written in several ways,
    // and prints with the cancel mark.
    {"0, 12, halbe Tage 2,5, ---, keine, x", Fehlzeit, AufJeder,
     [](const QString &n, const QStringList &) {
         static const QRegularExpression keine(QStringLiteral("^(-+|keine?|x)$"),
                                               QRegularExpression::CaseInsensitiveOption);
         return IstFehlzeitAnzahl(n) || keine.match(n).hasMatch();
     },
     true, nullptr},
    // A blank form's line to fill in by hand.
    {"______", Jedes, AufJeder,
     [](const QString &n, const QStringList &) {
         static const QRegularExpression linie(QStringLiteral("^[_.\\s]+$"));
         return linie.match(n).hasMatch();
     },
     true, nullptr},
    {"drei, 3 Tage", Fehlzeit, AufJeder, [](const QString &, const QStringList &) { return true; }, false,
     "Eine Fehlzeit ist eine Anzahl von Tagen oder Stunden (0, 1, 2, ...)."},
    {"0, 1 bis 6, 2-, 3*", Noten, AufNoten,
     [](const QString &n, const QStringList &) {
         const int z = ganzeZahl(n);
         return z >= 0 && z <= 6;
     },
     true, nullptr},
    {"0 bis 15 Punkte, 12*", Fach, AufPunkten,
     [](const QString &n, const QStringList &) {
         const int z = ganzeZahl(n);
         return z >= 0 && z <= 15 && !mitZeichen(n);
     },
     true, nullptr},
    // Conduct keeps its own marks on a points card.
    {"2-, 12", Kopfnote, AufPunkten,
     [](const QString &n, const QStringList &) {
         const int z = ganzeZahl(n);
         return z >= 0 && z <= 15;
     },
     true, nullptr},
    {"1,0 bis 6,0", Noten, AufJeder,
     [](const QString &n, const QStringList &) {
         const std::optional<double> d = dezimal(n);
         return d && *d >= 1.0 && *d <= 6.0;
     },
     true, nullptr},
    {"---", Noten, AufJeder,
     [](const QString &n, const QStringList &) {
         static const QRegularExpression striche(QStringLiteral("^-{1,5}$"));
         return striche.match(n).hasMatch();
     },
     true, nullptr},
    {"A bis F", Kopfnote, AufJeder,
     [](const QString &n, const QStringList &) {
         static const QRegularExpression buchstabe(QStringLiteral("^[A-Fa-f]$"));
         return buchstabe.match(n).hasMatch();
     },
     true, nullptr},
    // Digits of another script (full width "５２"): typed with the wrong keyboard setting.
    {"\uFF15\uFF12, \uFF12", Noten, AufJeder,
     [](const QString &n, const QStringList &) {
         return std::any_of(n.cbegin(), n.cend(), [](QChar z) { return z.isDigit() && z.unicode() > 0x7F; });
     },
     false, "Eine Note wird mit den Ziffern 0 bis 9 geschrieben, nicht in voller Breite oder einer anderen Schrift."},
    // A letter O among digits stands for a zero.
    {"1O, O5", Noten, AufJeder,
     [](const QString &n, const QStringList &) {
         static const QRegularExpression mitO(QStringLiteral("^(?=.*[0-9])(?=.*[Oo])[0-9Oo]+\\s*[-+]?$"));
         return mitO.match(n).hasMatch();
     },
     false, "Der Buchstabe O steht hier wohl f\u00FCr die Ziffer 0."},
    {"sehr gut, ne, B", Noten, AufJeder, [](const QString &n, const QStringList &) { return !n.at(0).isDigit(); }, true,
     nullptr},
    {"52, 43-, 16*", Noten, AufJeder, [](const QString &n, const QStringList &) { return ganzeZahl(n) > 15; }, false,
     "Eine Note \u00FCber 15 gibt es auf keiner Notenskala."},
    // A number split by a blank or a stray mark, or ended by one, is still the number
    // typed. A stray mark is any mark but the decimal point, a tendency, the grade
    // table's suffixes and a dash between two grades.
    {"52., 52,, 5 2, 5/2, 52/, 52', 5'2", Noten, AufJeder,
     [](const QString &n, const QStringList &) {
         const QString ziffern = ohneTrenner(n);
         return ziffern != n && ganzeZahl(ziffern) > 15;
     },
     false, "Eine Note \u00FCber 15 gibt es auf keiner Notenskala."},
    // Digits parted by a blank are one number typed with a slip of the thumb.
    {"1 2, 1 0", Noten, AufJeder,
     [](const QString &n, const QStringList &) {
         static const QRegularExpression getrennt(QStringLiteral("^[0-9]+(\\s+[0-9]+)+\\s*[-+]?$"));
         return getrennt.match(n).hasMatch();
     },
     false, "Zwischen den Ziffern einer Note steht kein Leerzeichen."},
    // What the card's scale cannot hold: points on a card of grades 1 to 6 ...
    // ("0" holds the place of no grade on such a card and is kept.)
    {"7 bis 15, 13-, 12.", Noten, AufNoten,
     [](const QString &n, const QStringList &) {
         QString z = n;
         while (z.endsWith(QLatin1Char('.')) || z.endsWith(QLatin1Char(',')))
             z.chop(1);
         const int zahl = ganzeZahl(z);
         return zahl >= 7 && zahl <= 15;
     },
     false, kNurNoten},
    // ... and a grade's tendency on a card of points.
    {"2-, 3+, 13-", Fach, AufPunkten, [](const QString &n, const QStringList &) { return ganzeZahl(n) >= 0; }, false,
     kNurPunkte},
    {"6,5, 0,7, 25,0", Noten, AufJeder, [](const QString &n, const QStringList &) { return dezimal(n).has_value(); },
     false, "Eine Dezimalnote liegt zwischen 1,0 und 6,0."},
    {"2-3, 2+-", Noten, AufJeder, [](const QString &, const QStringList &) { return true; }, true, nullptr},
};

const Regel *regelFuer(const QString &fachKZ, const QString &note, const QStringList &kuerzel, TSkala skala)
{
    const Feld art = feldArt(fachKZ);
    const unsigned auf = skalaBit(skala);
    const QString n = note.trimmed();
    for (const Regel &r : kRegeln)
        if ((r.felder & art) && (r.skalen & auf) && r.passt(n, kuerzel))
            return &r;
    return nullptr;
}
} // namespace

TNotenskala::TNotenskala(QStringList kuerzel)
{
    for (const QString &k : std::as_const(kuerzel))
        if (!k.trimmed().isEmpty())
            FKuerzel << k.trimmed().toLower();
}

TNotenskala TNotenskala::derSchule(db::Connection &c)
{
    QStringList kuerzel;
    for (db::Rows q = c.query(QStringLiteral("SELECT Name FROM Einstellungen WHERE Kategorie = :K"),
                              {{QStringLiteral("K"), QStringLiteral("NKZ")}});
         q.next();)
        kuerzel << q.value(0).toString();
    return TNotenskala(kuerzel);
}

bool TNotenskala::kennt(const QString &fachKZ, const QString &note, TSkala skala) const
{
    // An open scale refuses only what no scale holds.
    if (skala == TSkala::Offen)
        return kennt(fachKZ, note, TSkala::Noten) || kennt(fachKZ, note, TSkala::Punkte);
    const Regel *r = regelFuer(fachKZ, note, FKuerzel, skala);
    return !r || r->behalten;
}

QString TNotenskala::grund(const QString &fachKZ, const QString &note, TSkala skala) const
{
    if (skala == TSkala::Offen) {
        if (kennt(fachKZ, note, skala))
            return QString();
        // Each scale refuses it; a reason that names one scale would not be the card's.
        const QString noten = grund(fachKZ, note, TSkala::Noten);
        if (noten != QString::fromUtf8(kNurNoten))
            return noten;
        const QString punkte = grund(fachKZ, note, TSkala::Punkte);
        if (punkte != QString::fromUtf8(kNurPunkte))
            return punkte;
        return QStringLiteral("Eine Note mit Tendenz gibt es nur von 1 bis 6, Punkte von 0 bis 15 nur ohne Tendenz.");
    }
    const Regel *r = regelFuer(fachKZ, note, FKuerzel, skala);
    return r && !r->behalten ? QString::fromUtf8(r->grund) : QString();
}

bool IstFehlzeitAnzahl(const QString &text)
{
    static const QRegularExpression anzahl(QStringLiteral("^[0-9]{1,4}([,.][0-9]{1,2})?$"));
    return anzahl.match(text.trimmed()).hasMatch();
}

QString NotenfeldFach(const QString &datenName)
{
    const QString n = datenName.trimmed();
    if (n.startsWith(QLatin1String("Note_"), Qt::CaseInsensitive))
        return n.mid(5);
    return istFehlzeit(n) ? n : QString();
}

bool IstZwischennote(const QString &note)
{
    static const QRegularExpression zwischen(QStringLiteral("[0-9]\\s*[-+]+\\s*[0-9]"));
    return zwischen.match(note).hasMatch();
}

int EineNote(const QString &note)
{
    // One digit with its tendency, then the grade table's suffix or marks of the
    // school's own ("2a"), but no second number and no separator.
    static const QRegularExpression eine(
        QStringLiteral("^([1-6])\\s*[+-]*\\s*(\\*|\\*\\*|\\*\\)|\\*\\*\\)|\\(1\\)|\\(2\\)|[^0-9/,.+\\-\\s]*)$"));
    const QRegularExpressionMatch m = eine.match(note.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString ListenNote(const QString &fachKZ, const QString &note, TSkala skala)
{
    const QString n = note.trimmed();
    if (!TNotenskala().kennt(fachKZ, n, skala))
        return n + QStringLiteral(" (?)");
    // A whole number prints with its tendency, without the grade table's suffix; any
    // other value with digits ("1/0", "2,5", "2-3") whole, never cut inside; a word
    // or code by its first two characters, as the lists' columns hold them.
    static const QRegularExpression zahl(QStringLiteral("^([0-9]+\\s*[+-]?)\\s*(\\*|\\*\\*|\\*\\)|\\*\\*\\)|\\(1\\)|\\(2\\))?$"));
    if (const QRegularExpressionMatch m = zahl.match(n); m.hasMatch())
        return m.captured(1).trimmed();
    if (std::any_of(n.cbegin(), n.cend(), [](QChar z) { return z.isDigit(); }))
        return n;
    return n.left(2).trimmed();
}

QString NotenSchueler(db::Connection &c, int sid)
{
    const std::optional<QSqlRecord> s =
        c.firstRow(QStringLiteral("SELECT Name, Vorname FROM Schueler WHERE ID = :ID"), {{QStringLiteral("ID"), sid}});
    return s ? s->value(0).toString() + QStringLiteral(", ") + s->value(1).toString()
             : QStringLiteral("Sch\u00FCler ") + QString::number(sid);
}

QString NoteUnbekanntText(const TNotenskala &skala, const QString &note, const QString &fachKZ,
                          const QString &schueler, int sj, int hj, TSkala kartenSkala)
{
    // Without a pupil the caller names the card itself.
    const QString wo = schueler.isEmpty() ? QString()
                                          : QStringLiteral(" bei %1 (%2/%3, %4. Halbjahr)")
                                                .arg(schueler)
                                                .arg(sj)
                                                .arg(sj + 1)
                                                .arg(hj);
    // An absence is no grade of a subject, and is not called one.
    const QString satz = feldArt(fachKZ) == Fehlzeit ? QStringLiteral("Die Fehlzeit \"%1\" im Feld %2%3 ist wohl vertippt. %4")
                                                    : QStringLiteral("Die Note \"%1\" im Fach %2%3 ist wohl vertippt. %4");
    return satz.arg(note.trimmed(), fachKZ, wo, skala.grund(fachKZ, note, kartenSkala));
}

// ---------------------------------------------------------------- reading by scale

TNotenwert TNotenwert::lesen(const QString &note)
{
    static const QRegularExpression ganz(
        QStringLiteral("^([0-9]{1,2})\\s*(\\+|-)?\\s*(\\*|\\*\\*|\\*\\)|\\*\\*\\)|\\(1\\)|\\(2\\))?$"));
    const QString n = note.trimmed();
    TNotenwert w;
    // A slip ("52", "5 2") is no grade of any scale, and counts nowhere.
    if (!TNotenskala().kennt(QString(), n, TSkala::Noten) && !TNotenskala().kennt(QString(), n, TSkala::Punkte))
        return w;
    if (const QRegularExpressionMatch m = ganz.match(n); m.hasMatch()) {
        const QString ziffern = m.captured(1);
        const int z = ziffern.toInt();
        const bool zeichen = !m.captured(2).isEmpty();
        if (z > 15)
            return w;
        w.wert = z;
        // "2-" and "3+" are grades; "0", "7" to "15" and "05" are points; a plain
        // "1" to "6" may be either.
        if (z >= 1 && z <= 6 && ziffern.size() == 1) {
            w.skala = Note;
            w.eindeutig = zeichen;
        } else {
            w.skala = Punkte;
            w.eindeutig = true;
        }
        return w;
    }
    if (const std::optional<double> d = dezimal(n); d && *d >= 1.0 && *d <= 6.0) {
        // A decimal grade counts by its whole grade, as "2-" does.
        w.skala = Note;
        w.wert = int(*d);
        w.eindeutig = true;
        return w;
    }
    // A text as "2-3" or "2+-" counts by the grade it begins with.
    static const QRegularExpression anfang(QStringLiteral("^([1-6])[^0-9]"));
    if (const QRegularExpressionMatch m = anfang.match(n); m.hasMatch()) {
        w.skala = Note;
        w.wert = m.captured(1).toInt();
    }
    return w;
}

int TNotenwert::PunkteAlsNote(int punkte)
{
    if (punkte <= 0)
        return 6;
    if (punkte >= 13)
        return 1;
    return 5 - (punkte - 1) / 3;
}

int TNotenwert::notenstufe() const
{
    switch (skala) {
    case Note: return wert;
    case Punkte: return PunkteAlsNote(wert);
    case Keine: break;
    }
    return 0;
}

namespace {
// The upper secondary forms, and the forms whose schools lead there (their levels
// 11 to 13 are the upper secondary stage), as codes of the school-form list.
const char *const kOberstufenformen[] = {"GYM SEK II", "IGS SEK II", "KGS GYM SEK II", "ABEND-GYM"};
const char *const kFormenMitOberstufe[] = {"GY", "GE", "IGS", "KGS", "KGS GY", "OBS", "OBS GY"};
const QLatin1String kSekI(" SEK I");
const QLatin1String kSekII(" SEK II");

// The school's word on a form and level the program cannot place: a setting of its
// own category, keyed by form and level ("BBS|12"), with the scale's name.
const char *const kSkalaKategorie = "Notenskala";
const char *const kSkalaNoten = "Noten";
const char *const kSkalaPunkte = "Punkte";

QString skalaSchluessel(const QString &schulform, int stufe)
{
    return schulform.simplified().toUpper() + QLatin1Char('|') + QString::number(stufe);
}

bool istOberstufenstufe(int stufe)
{
    return stufe >= 11 && stufe <= 13;
}

bool istOberstufenform(const QString &form)
{
    for (const char *f : kOberstufenformen)
        if (form == QLatin1String(f))
            return true;
    return false;
}

// The form without its lower or upper secondary suffix: "GYM SEK I" and "GYM SEK II" are "GYM".
QString familie(const QString &form)
{
    if (form.endsWith(kSekII))
        return form.chopped(kSekII.size());
    if (form.endsWith(kSekI))
        return form.chopped(kSekI.size());
    return form;
}

// Whether the form's levels 11 to 13 read points: a form leading there, or one of the
// family of an upper secondary form.
bool fuehrtZurOberstufe(const QString &form)
{
    for (const char *f : kFormenMitOberstufe)
        if (form == QLatin1String(f))
            return true;
    return istOberstufenform(familie(form) + kSekII);
}
} // namespace

std::optional<TSkala> SkalaDerSchulform(const QString &schulform, int stufe)
{
    const QString form = schulform.simplified().toUpper();
    if (istOberstufenform(form))
        return TSkala::Punkte;
    if (!istOberstufenstufe(stufe))
        return TSkala::Noten;
    if (fuehrtZurOberstufe(form))
        return TSkala::Punkte;
    return std::nullopt;
}

std::optional<TSkala> SkalaGesagt(db::Connection &c, const QString &schulform, int stufe)
{
    const QVariant wort = c.scalar(
        QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie = :K AND Name = :N ORDER BY ID"),
        {{QStringLiteral("K"), QLatin1String(kSkalaKategorie)}, {QStringLiteral("N"), skalaSchluessel(schulform, stufe)}});
    const QString w = wort.toString();
    if (w == QLatin1String(kSkalaPunkte))
        return TSkala::Punkte;
    if (w == QLatin1String(kSkalaNoten))
        return TSkala::Noten;
    return std::nullopt;
}

TSkala SkalaDerKarte(db::Connection &c, const QString &schulform, int stufe)
{
    if (const std::optional<TSkala> s = SkalaDerSchulform(schulform, stufe))
        return *s;
    return SkalaGesagt(c, schulform, stufe).value_or(TSkala::Offen);
}

TSkala SkalaDerKarte(const QString &schulform, int stufe)
{
    if (const std::optional<TSkala> s = SkalaDerSchulform(schulform, stufe))
        return *s;
    db::Connection *c = dmData ? dmData->Connection() : nullptr;
    return c ? SkalaDerKarte(*c, schulform, stufe) : TSkala::Offen;
}

QString SkalaUngewiss(db::Connection &c, const QString &schulform, int stufe)
{
    if (SkalaDerKarte(c, schulform, stufe) != TSkala::Offen)
        return QString();
    const QString welche = schulform.simplified().isEmpty()
                               ? QStringLiteral("Ohne Schulform")
                               : QStringLiteral("F\u00FCr die Schulform \"%1\"").arg(schulform.simplified());
    return QStringLiteral("%1 ist in Stufe %2 nicht bekannt, ob Noten von 1 bis 6 oder Punkte gelten: die Noten werden "
                          "gedruckt, wie sie eingetragen sind, und z\u00E4hlen in keinem Durchschnitt, bis Ihre Schule "
                          "die Notenskala festlegt.")
        .arg(welche)
        .arg(stufe);
}

bool SkalaSagen(const QString &schulform, int stufe, TSkala skala)
{
    db::Connection *c = dmData ? dmData->Connection() : nullptr;
    if (!c || !gOptions || skala == TSkala::Offen)
        return false;
    gOptions->WriteDBString(QLatin1String(kSkalaKategorie), skalaSchluessel(schulform, stufe),
                            QLatin1String(skala == TSkala::Punkte ? kSkalaPunkte : kSkalaNoten));
    // The settings store says its own failure; only a word that stands counts as said.
    return SkalaGesagt(*c, schulform, stufe) == skala;
}

bool SkalaErfragen(QWidget *owner, const QString &schulform, int stufe)
{
    const QString welche = schulform.simplified().isEmpty()
                               ? QStringLiteral("ohne Schulform")
                               : QStringLiteral("der Schulform <b>%1</b>").arg(MsgText(schulform.simplified()));
    const int antwort = ShowChoiceDialog(
        owner, QStringLiteral("Welche Notenskala gilt?"),
        QStringLiteral("Das Programm kennt die Notenskala der Zeugnisse %1 in Stufe %2 nicht. Bitte legen Sie einmal "
                       "fest, welche Skala Ihre Schule hier schreibt; sie gilt dann f\u00FCr alle diese Zeugnisse "
                       "(Eingabe, Zensurentabelle, Druck, Listen und Datenaustausch).")
            .arg(welche)
            .arg(stufe),
        QStringLiteral("Noten von 1 bis 6|Punkte von 0 bis 15|Sp\u00E4ter festlegen"));
    if (antwort != 1 && antwort != 2)
        return false;
    return SkalaSagen(schulform, stufe, antwort == 2 ? TSkala::Punkte : TSkala::Noten);
}

QString SchulformDerStufe(const QString &schulform, int stufe)
{
    const QString form = schulform.simplified();
    if (!istOberstufenstufe(stufe) || !form.toUpper().endsWith(kSekI))
        return schulform;
    const QString oben = (form.chopped(kSekI.size()) + kSekII).toUpper();
    return istOberstufenform(oben) ? oben : schulform;
}

TSkala SkalaDerKarte(db::Connection &c, int zid)
{
    const std::optional<QSqlRecord> z = c.firstRow(
        QStringLiteral("SELECT Schulform, Stufe FROM Zeugnisse WHERE ID = :ID"), {{QStringLiteral("ID"), zid}});
    return z ? SkalaDerKarte(c, z->value(0).toString(), z->value(1).toInt()) : TSkala::Noten;
}

TSkala SkalaDerNotensammlung(db::Connection &c, int sid, int sj, int hj)
{
    std::optional<QSqlRecord> z =
        c.firstRow(QStringLiteral("SELECT Schulform, Stufe FROM Zeugnisse WHERE SchuelerID = :S AND SJ = :SJ AND "
                                  "Halbjahr = :HJ ORDER BY ID"),
                   {{QStringLiteral("S"), sid}, {QStringLiteral("SJ"), sj}, {QStringLiteral("HJ"), hj}});
    if (!z)
        z = c.firstRow(QStringLiteral("SELECT Schulform, Stufe FROM Schueler WHERE ID = :S"), {{QStringLiteral("S"), sid}});
    return z ? SkalaDerKarte(c, z->value(0).toString(), z->value(1).toInt()) : TSkala::Noten;
}

bool KeineNote(const QString &note, TSkala skala)
{
    return skala == TSkala::Noten && note.trimmed() == QLatin1String("0");
}

std::optional<int> TNotenleser::wert(const QString &note) const
{
    // Until the school says its scale, no value can be read on it.
    if (FOffen)
        return std::nullopt;
    // A value the card's scale cannot hold ("13" on a card of grades 1 to 6) counts nowhere.
    if (!TNotenskala().kennt(QString(), note, FPunkte ? TSkala::Punkte : TSkala::Noten))
        return std::nullopt;
    const TNotenwert w = TNotenwert::lesen(note);
    if (w.skala == TNotenwert::Keine)
        return std::nullopt;
    if (FPunkte)
        return w.skala == TNotenwert::Punkte || !w.eindeutig ? std::optional<int>(w.wert) : std::nullopt;
    // On a card of grades 1 to 6 "05" is the grade 5, and "0" no grade.
    if (w.skala == TNotenwert::Punkte)
        return w.wert >= 1 && w.wert <= 6 ? std::optional<int>(w.wert) : std::nullopt;
    return w.notenstufe();
}

int TNotenleser::notenstufe(const QString &note) const
{
    const std::optional<int> v = wert(note);
    if (!v)
        return 0;
    return FPunkte ? TNotenwert::PunkteAlsNote(*v) : *v;
}
