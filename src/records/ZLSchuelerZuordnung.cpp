#include "records/ZLSchuelerZuordnung.h"

#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Maintenance.h"
#include "platform/db/Schema.h"
#include "records/ZLSchuleHelpers.h"

#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <cstdlib>
#include <cstring>

QDate AustauschDatum(const QVariant &value)
{
    if (value.isNull())
        return {};
    QDate d = value.toDate();
    if (!d.isValid()) {
        // Timestamps and texts with a time part
        const QString text = value.toString().trimmed();
        d = QDate::fromString(text.left(10), Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
    }
    return d.isValid() && d > QDate(1899, 12, 31) ? d : QDate();
}

QString SchuelerNameGefaltet(const QString &name)
{
    // Marks dropped after the decomposition, case folded, "ß" as the "ss" every
    // keyboard can type, and a hyphen like a blank.
    const QString zerlegt = name.normalized(QString::NormalizationForm_D).toCaseFolded();
    QString out;
    out.reserve(zerlegt.size());
    for (const QChar c : zerlegt) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        switch (c.unicode()) {
        // Letters that carry their mark inside and so do not decompose.
        case 0x0131: out += QLatin1Char('i'); break; // dotless i
        case 0x0142: out += QLatin1Char('l'); break; // l with stroke
        case 0x00F8: out += QLatin1Char('o'); break; // o with stroke
        case 0x0111: out += QLatin1Char('d'); break; // d with stroke
        case 0x00E6: out += QLatin1String("ae"); break;
        case 0x0153: out += QLatin1String("oe"); break;
        case 0x00DF: // sharp s; the capital one folds to it
        case 0x1E9E: out += QLatin1String("ss"); break;
        case 0x002D: // hyphen-minus, hyphen, non-breaking hyphen, dashes
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014: out += QLatin1Char(' '); break;
        default: out += c;
        }
    }
    return out.simplified();
}

QString SchuelerNamenSchluessel(const QString &name, const QString &vorname)
{
    return SchuelerNameGefaltet(name) + QLatin1Char('\x1f') + SchuelerNameGefaltet(vorname);
}

bool SchuelerNameHatPlatz(const QString &name, const QString &vorname)
{
    static const auto breite = [](const char *spalte) {
        const db::TableDef *def = TableDefinition(QStringLiteral("Schueler"));
        const db::ColumnDef *c = def ? def->column(QLatin1String(spalte)) : nullptr;
        return c && c->size > 0 ? c->size : 0;
    };
    static const int nameBreite = breite("Name"), vornameBreite = breite("Vorname");
    const auto passt = [](const QString &text, int breite) {
        return breite <= 0 || text.size() <= breite || QStringView(text).trimmed().size() <= breite;
    };
    return passt(name, nameBreite) && passt(vorname, vornameBreite);
}

void TSchuelerIdentitaet::Ergaenzen(const TSchuelerIdentitaet &kopie)
{
    if (Name.trimmed().isEmpty() && Vorname.trimmed().isEmpty()) {
        *this = kopie;
        return;
    }
    // Another pupil's copy must not lend its birth date.
    if (SchuelerNamenSchluessel(Name, Vorname) != SchuelerNamenSchluessel(kopie.Name, kopie.Vorname))
        return;
    if (!Geburtsdatum.isValid())
        Geburtsdatum = kopie.Geburtsdatum;
    if (Geschlecht.isEmpty())
        Geschlecht = kopie.Geschlecht;
    if (Geburtsort.isEmpty())
        Geburtsort = kopie.Geburtsort;
}

QString TSchuelerIdentitaet::Text() const
{
    return Name + QStringLiteral(", ") + Vorname +
           (Geburtsdatum.isValid() ? QStringLiteral(" (geb. ") + Geburtsdatum.toString(QStringLiteral("dd.MM.yyyy")) +
                                         QLatin1Char(')')
                                   : QStringLiteral(" (ohne Geburtsdatum)"));
}

TSchuelerIdentitaet SchuelerIdentitaetAus(const QVariant &name, const QVariant &vorname, const QVariant &geschlecht,
                                          const QVariant &geburtsort, const QVariant &geburtsdatum)
{
    const auto text = [](const QVariant &v) {
        return (v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString()).trimmed();
    };
    TSchuelerIdentitaet w;
    w.Name = text(name);
    w.Vorname = text(vorname);
    w.Geschlecht = text(geschlecht);
    w.Geburtsort = text(geburtsort);
    w.Geburtsdatum = AustauschDatum(geburtsdatum);
    return w;
}

TSchuelerIdentitaet SchuelerIdentitaetAus(const QSqlRecord &zeile, const QString &name, const QString &vorname,
                                          const QString &geschlecht, const QString &geburtsort,
                                          const QString &geburtsdatum)
{
    const auto wert = [&zeile](const QString &spalte) {
        const int i = spalte.isEmpty() ? -1 : zeile.indexOf(spalte);
        return i >= 0 ? zeile.value(i) : QVariant();
    };
    return SchuelerIdentitaetAus(wert(name), wert(vorname), wert(geschlecht), wert(geburtsort), wert(geburtsdatum));
}

bool SchuelerGesperrt(db::Connection &schule, qint64 schuelerID)
{
    // Asked for every row of a file: a statement the connection keeps prepared.
    const std::optional<QSqlRecord> r = schule.firstRow(QStringLiteral("SELECT MLock FROM Schueler WHERE ID=:ID"),
                                                        {{QStringLiteral("ID"), schuelerID}});
    return r && !r->value(0).isNull() && r->value(0).toBool();
}

QString TSchuelerHinweise::Text() const
{
    QStringList teile;
    if (!Klasse.trimmed().isEmpty())
        teile << QStringLiteral("Klasse ") + Klasse.trimmed();
    if (Stufe > 0)
        teile << QStringLiteral("Stufe ") + QString::number(Stufe);
    if (SNR > 0)
        teile << QStringLiteral("Nr. ") + QString::number(SNR);
    return teile.join(QStringLiteral(", "));
}

TSchuelerHinweise TSchuelerHinweise::DerKarte(const QString &klasse, int stufe, const QString &schuljahr, int halbjahr,
                                              const QString &jetzt, int jetztHalbjahr)
{
    TSchuelerHinweise h;
    h.Klasse = klasse.trimmed();
    h.Stufe = std::max(0, stufe);
    if (schuljahr.trimmed() == jetzt.trimmed() && (halbjahr == 0 || halbjahr == jetztHalbjahr))
        return h;
    h.Frueher = true;
    const int von = SchuljahrToJahr(schuljahr), bis = SchuljahrToJahr(jetzt);
    h.Jahre = von > 0 && bis > von ? bis - von : 0;
    return h;
}

namespace {

QString klasseGefaltet(const QString &t)
{
    return t.normalized(QString::NormalizationForm_C).simplified().toCaseFolded();
}

// What of the file's word contradicts the pupil's own row; empty when nothing does.
QString widerspruch(const TSchuelerHinweise &dateiWort, const TSchuelerHinweise &hier)
{
    // A card of an earlier half-year names the class of its year, not his class now.
    TSchuelerHinweise datei = dateiWort;
    if (datei.Frueher) {
        datei.Klasse.clear();
        datei.Stufe = 0;
    }
    TSchuelerHinweise d, h;
    if (!datei.Klasse.trimmed().isEmpty() && !hier.Klasse.trimmed().isEmpty() &&
        klasseGefaltet(datei.Klasse) != klasseGefaltet(hier.Klasse)) {
        d.Klasse = datei.Klasse;
        h.Klasse = hier.Klasse;
    }
    if (datei.Stufe > 0 && hier.Stufe > 0 && datei.Stufe != hier.Stufe) {
        d.Stufe = datei.Stufe;
        h.Stufe = hier.Stufe;
    }
    if (datei.SNR > 0 && hier.SNR > 0 && datei.SNR != hier.SNR) {
        d.SNR = datei.SNR;
        h.SNR = hier.SNR;
    }
    if (d.leer())
        return QString();
    return QStringLiteral("Datei: ") + d.Text() + QStringLiteral(", hier: ") + h.Text();
}

// Whether the file's class, level or number names the pupil's own.
bool bestaetigt(const TSchuelerHinweise &datei, const TSchuelerHinweise &hier)
{
    if (datei.Frueher)
        return datei.SNR > 0 && datei.SNR == hier.SNR;
    return (!datei.Klasse.trimmed().isEmpty() && klasseGefaltet(datei.Klasse) == klasseGefaltet(hier.Klasse)) ||
           (datei.Stufe > 0 && datei.Stufe == hier.Stufe) || (datei.SNR > 0 && datei.SNR == hier.SNR);
}

QString guidSchluessel(const QString &guid)
{
    return guid.trimmed().toUpper();
}

// A name as written, letter case and Unicode form aside: "Groß" is not "Gross" here.
QString schreibweise(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C).simplified().toCaseFolded();
}

bool abgaenger(const TSchuelerHinweise &h)
{
    return h.Klasse.trimmed() == QLatin1String("<AB>");
}

// The Cologne phonetic key of a folded name: how it sounds in German
// ("Mohammed" and "Muhammad" alike).
QString phonetik(const QString &gefaltet)
{
    QString buchstaben;
    for (const QChar c : gefaltet)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            buchstaben += c;
    const auto bei = [&](qsizetype i) { return i >= 0 && i < buchstaben.size() ? buchstaben.at(i).toLatin1() : '\0'; };
    const auto in = [](char c, const char *menge) { return c != '\0' && std::strchr(menge, c) != nullptr; };
    QString roh;
    for (qsizetype i = 0; i < buchstaben.size(); ++i) {
        const char c = bei(i), vor = bei(i - 1), nach = bei(i + 1);
        switch (c) {
        case 'a': case 'e': case 'i': case 'j': case 'o': case 'u': case 'y': roh += QLatin1Char('0'); break;
        case 'h': break;
        case 'b': roh += QLatin1Char('1'); break;
        case 'p': roh += QLatin1Char(nach == 'h' ? '3' : '1'); break;
        case 'd': case 't': roh += QLatin1Char(in(nach, "csz") ? '8' : '2'); break;
        case 'f': case 'v': case 'w': roh += QLatin1Char('3'); break;
        case 'g': case 'k': case 'q': roh += QLatin1Char('4'); break;
        case 'c':
            if (i == 0)
                roh += QLatin1Char(in(nach, "ahkloqrux") ? '4' : '8');
            else
                roh += QLatin1Char(in(nach, "ahkoqux") && !in(vor, "sz") ? '4' : '8');
            break;
        case 'x': roh += in(vor, "ckq") ? QStringLiteral("8") : QStringLiteral("48"); break;
        case 'l': roh += QLatin1Char('5'); break;
        case 'm': case 'n': roh += QLatin1Char('6'); break;
        case 'r': roh += QLatin1Char('7'); break;
        case 's': case 'z': roh += QLatin1Char('8'); break;
        default: break;
        }
    }
    QString out;
    for (qsizetype i = 0; i < roh.size(); ++i)
        if ((i == 0 || roh.at(i) != roh.at(i - 1)) && (roh.at(i) != QLatin1Char('0') || out.isEmpty()))
            out += roh.at(i);
    return out;
}

// One typing slip apart: a letter or digit added, dropped, replaced, or two
// neighbouring ones swapped.
bool einTippfehler(const QString &a, const QString &b)
{
    if (a == b || std::abs(a.size() - b.size()) > 1)
        return false;
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a.at(i) == b.at(i))
        ++i;
    if (a.size() == b.size()) {
        if (a.mid(i + 1) == b.mid(i + 1))
            return true; // replaced
        return i + 1 < a.size() && a.at(i) == b.at(i + 1) && a.at(i + 1) == b.at(i) && a.mid(i + 2) == b.mid(i + 2);
    }
    return a.size() > b.size() ? a.mid(i + 1) == b.mid(i) : a.mid(i) == b.mid(i + 1);
}

// One name of a child the other's part: the call name of a double first name
// ("marie" in "marie sophie"), one part of a double surname ("schmidt" in
// "schmidt weber"). Both folded.
bool namensteil(const QString &fa, const QString &fb)
{
    const QStringList ta = fa.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList tb = fb.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (ta.isEmpty() || tb.isEmpty() || ta.size() == tb.size())
        return false;
    const QStringList &kurz = ta.size() < tb.size() ? ta : tb;
    const QStringList &lang = ta.size() < tb.size() ? tb : ta;
    return std::all_of(kurz.cbegin(), kurz.cend(), [&lang](const QString &t) { return lang.contains(t); });
}

// A short form of the other name: its beginning or a piece inside it, of three
// letters at least ("max" of "maximilian", "lisa" of "elisabeth", "flo" of
// "florian"). Blanks and hyphens aside, so "annalena" holds "lena" too.
bool kurzform(const QString &fa, const QString &fb)
{
    QString a = fa, b = fb;
    a.remove(QLatin1Char(' '));
    b.remove(QLatin1Char(' '));
    if (a.size() == b.size())
        return false;
    const QString &kurz = a.size() < b.size() ? a : b;
    const QString &lang = a.size() < b.size() ? b : a;
    return kurz.size() >= 3 && lang.contains(kurz);
}

// The parts of a folded name (split at blanks; folding made hyphens blanks), in
// an order of their own: "garcia lopez" and "lopez garcia" give the same.
QStringList teileSortiert(const QString &f)
{
    QStringList t = f.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::sort(t.begin(), t.end());
    return t;
}

// Whether two names, both folded, may be one child's name written otherwise:
// the same, the same sound ("mohammed", "muhammad"; "mueller", "muller"),
// one key off, one a part of the other's double name (a double first name's
// call name, a second surname added or dropped), one a short form inside
// the other ("max", "maximilian"), or the same parts in another order
// ("garcia lopez", "lopez garcia"). Every test goes both ways.
bool kannDerselbeName(const QString &fa, const QString &fb)
{
    if (fa.isEmpty() || fb.isEmpty())
        return false;
    if (fa == fb)
        return true;
    const QString pa = phonetik(fa);
    return (!pa.isEmpty() && pa == phonetik(fb)) || einTippfehler(fa, fb) || namensteil(fa, fb) || kurzform(fa, fb) ||
           teileSortiert(fa) == teileSortiert(fb);
}

// The sexes of two records: "M" and "W" (first letter, either case) differ;
// anything else, or one side without, says nothing.
bool anderesGeschlecht(const QString &a, const QString &b)
{
    const QString x = a.trimmed().left(1).toUpper(), y = b.trimmed().left(1).toUpper();
    const auto bekannt = [](const QString &g) { return g == QLatin1String("M") || g == QLatin1String("W"); };
    return bekannt(x) && bekannt(y) && x != y;
}

// Two birth dates one typing slip apart: one digit, two neighbouring digits
// swapped, or day and month swapped.
bool datumVertippt(const QDate &a, const QDate &b)
{
    if (!a.isValid() || !b.isValid() || a == b)
        return false;
    if (a.year() == b.year() && a.day() == b.month() && a.month() == b.day())
        return true;
    const QString ta = a.toString(QStringLiteral("ddMMyyyy")), tb = b.toString(QStringLiteral("ddMMyyyy"));
    QList<qsizetype> anders;
    for (qsizetype i = 0; i < ta.size(); ++i)
        if (ta.at(i) != tb.at(i))
            anders << i;
    return anders.size() == 1 || (anders.size() == 2 && anders.at(1) == anders.at(0) + 1 &&
                                  ta.at(anders.at(0)) == tb.at(anders.at(1)) && ta.at(anders.at(1)) == tb.at(anders.at(0)));
}

// What a refusal that names a pupil here tells the user to do: for the same
// child, and where it can be another one, for another child.
const QString &kDasselbeKind()
{
    // Either side may hold the name to keep: the register's full names, or the
    // name a signed card carries. Both ways are said; each brings the data.
    static const QString t = QStringLiteral(" – bitte prüfen; ist es dasselbe Kind, bitte Namen und Geburtsdatum hier im "
                                            "Schülerfenster so schreiben wie in der Datei oder dort, wo die Datei "
                                            "geschrieben wurde, so schreiben wie hier und die Datei noch einmal einlesen");
    return t;
}
const QString &kBeideWege()
{
    static const QString t = kDasselbeKind() + QStringLiteral("; ist es ein anderes Kind, bitte im Schülerfenster mit "
                                                              "„Neu“ anlegen und noch einmal einlesen");
    return t;
}

} // namespace

bool AndereKinder(const TSchuelerIdentitaet &a, const QString &guidA, const TSchuelerIdentitaet &b, const QString &guidB)
{
    if (!guidSchluessel(guidA).isEmpty() && !guidSchluessel(guidB).isEmpty() && guidSchluessel(guidA) != guidSchluessel(guidB))
        return true;
    if (a.Geburtsdatum.isValid() && b.Geburtsdatum.isValid() && a.Geburtsdatum != b.Geburtsdatum)
        return true;
    if (a.Name == b.Name && a.Vorname == b.Vorname) // the rows of one child, read quickly
        return false;
    return teileSortiert(SchuelerNameGefaltet(a.Name)) != teileSortiert(SchuelerNameGefaltet(b.Name)) ||
           teileSortiert(SchuelerNameGefaltet(a.Vorname)) != teileSortiert(SchuelerNameGefaltet(b.Vorname));
}

QString AndereKinderText(qint64 nummer, const TSchuelerIdentitaet &a, const TSchuelerIdentitaet &b)
{
    return QStringLiteral("Schüler nicht eingelesen: unter derselben Schüler-Nummer %1 stehen in der Datei %2 und %3 – "
                          "bitte dort, wo die Datei geschrieben wurde, prüfen und die Datei noch einmal schreiben")
        .arg(QString::number(nummer), a.Text(), b.Text());
}

namespace {

// The learned GUIDs of the pupils above ID ab, the table known to exist.
QHash<int, QStringList> gelernteGuidsLesen(db::Connection &schule, qint64 ab)
{
    QHash<int, QStringList> out;
    // A row counts only beside the GUID the pupil had when it was learned: a
    // number given again later must not inherit another child's names.
    db::Rows q = schule.query(QStringLiteral("SELECT g.SID, g.GUID FROM SchuelerGUIDs g, Schueler s WHERE s.ID=g.SID "
                                             "AND UPPER(TRIM(s.GUID))=UPPER(TRIM(g.SGUID)) AND g.SID>:Ab "
                                             "ORDER BY g.SID, g.GUID"),
                              {{QStringLiteral("Ab"), ab}});
    while (q.next()) {
        const QString g = guidSchluessel(q.value(1).toString());
        QStringList &liste = out[q.value(0).toInt()];
        if (!g.isEmpty() && !liste.contains(g))
            liste << g;
    }
    return out;
}

} // namespace

QString TSchuelerTreffer::UmbenanntText(const TSchuelerIdentitaet &wer) const
{
    if (!Hier)
        return QString();
    return QStringLiteral("Hinweis: %1 in der Datei ist hier %2 (%3)")
        .arg(wer.Text(), Hier->Text(),
             GuidDiesesLesens ? QStringLiteral("nach dem Namen")
             : PerGuid        ? QStringLiteral("gleiche GUID")
                              : QStringLiteral("gleiche Schüler-ID"));
}

QString TSchuelerTreffer::RueckkehrText(const TSchuelerIdentitaet &wer) const
{
    if (!Abgaenger)
        return QString();
    return QStringLiteral("Hinweis: %1 in der Datei ist der Abgänger %2, hier wieder aufgenommen")
        .arg(wer.Text(), Abgaenger->Text());
}

QString TSchuelerTreffer::HinweisText(const TSchuelerIdentitaet &wer) const
{
    // Found to the letter as the returning child, or under another name: never both.
    return Abgaenger ? RueckkehrText(wer) : UmbenanntText(wer);
}

TSchuelerZuordnung::TSchuelerZuordnung(db::Connection &schule, const QString &tabelle) : FTabelle(tabelle)
{
    if (tabelle.compare(QLatin1String("Schueler"), Qt::CaseInsensitive) == 0) {
        FSpalten = {QStringLiteral("Klasse"), QStringLiteral("Stufe"), QStringLiteral("SNR"), QStringLiteral("GUID"),
                    QStringLiteral("Rufname"), QStringLiteral("Geschlecht")};
        FMitAliasen = schule.tableExists(QStringLiteral("SchuelerGUIDs"));
    } else {
        const QStringList da = schule.columns(tabelle);
        for (const char *c : {"Klasse", "Stufe", "SNR", "GUID", "Rufname", "Geschlecht"})
            FSpalten << (da.contains(QLatin1String(c), Qt::CaseInsensitive) ? QLatin1String(c) : QLatin1String("NULL"));
    }
    lesen(schule);
    FStand = FPersonen.isEmpty() ? 0 : *std::max_element(FPersonen.keyBegin(), FPersonen.keyEnd());
    FVergeben = std::max(*FStand, db::highestIdGiven(schule, tabelle));
}

void TSchuelerZuordnung::Nachladen(db::Connection &schule)
{
    lesen(schule);
}

void TSchuelerZuordnung::lesen(db::Connection &schule)
{
    // Again only the rows added since the first read; those known stay as read.
    const db::Params stand = FStand ? db::Params{{QStringLiteral("Stand"), *FStand}} : db::Params{};
    db::Rows q = schule.query(QStringLiteral("SELECT ID, Name, Vorname, Geburtsdatum, %1 FROM %2%3 ORDER BY ID")
                                  .arg(FSpalten.join(QStringLiteral(", ")), FTabelle,
                                       FStand ? QStringLiteral(" WHERE ID>:Stand") : QString()),
                              stand);
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (FPersonen.contains(id))
            continue;
        TSchuelerIdentitaet wer;
        wer.Name = q.value(1).toString();
        wer.Vorname = q.value(2).toString();
        wer.Geburtsdatum = AustauschDatum(q.value(3));
        wer.Rufname = q.value(8).toString().trimmed();
        wer.Geschlecht = q.value(9).toString().trimmed();
        aufnehmen(id, wer, TSchuelerHinweise{q.value(4).toString(), q.value(5).toInt(), q.value(6).toInt()},
                  q.value(7).toString(), false);
    }
    if (!FMitAliasen)
        return;
    // The table's presence was asked once: the read again after each new pupil stays one statement.
    const QHash<int, QStringList> gelernt = gelernteGuidsLesen(schule, FStand.value_or(0));
    for (auto it = gelernt.cbegin(); it != gelernt.cend(); ++it) {
        const auto p = FPersonen.find(it.key());
        if (p == FPersonen.end())
            continue;
        for (const QString &g : it.value())
            if (p->GUID != g && !p->Aliase.contains(g)) {
                p->Aliase << g;
                FGuids[g].append(it.key());
            }
    }
}

void TSchuelerZuordnung::Neu(int id, const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                             const QString &guid)
{
    aufnehmen(id, wer, hinweise, guid, true);
    if (FOhneTreffer)
        FBedient.insert(id, *FOhneTreffer);
    FOhneTreffer.reset();
}

void TSchuelerZuordnung::aufnehmen(int id, const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                                   const QString &guid, bool neu)
{
    TSchuelerHinweise h = hinweise;
    h.Klasse = *FKlassen.insert(hinweise.Klasse);
    FNamen[SchuelerNamenSchluessel(wer.Name, wer.Vorname)].append({id, wer.Geburtsdatum, h, neu});
    const QString nameF = SchuelerNameGefaltet(wer.Name);
    if (wer.Geburtsdatum.isValid())
        FTage[wer.Geburtsdatum].append(id);
    if (const QString k = klasseGefaltet(h.Klasse); !k.isEmpty())
        FKlassenIDs[k].append(id);
    const QString g = guidSchluessel(guid);
    FPersonen.insert(id, {wer, nameF, SchuelerNameGefaltet(wer.Vorname), SchuelerNameGefaltet(wer.Rufname), g, {}, h,
                          neu});
    if (!g.isEmpty())
        FGuids[g].append(id);
}


QHash<int, QStringList> SchuelerGelernteGuids(db::Connection &schule, qint64 ab)
{
    return schule.tableExists(QStringLiteral("SchuelerGUIDs")) ? gelernteGuidsLesen(schule, ab)
                                                               : QHash<int, QStringList>{};
}

QString GelernteGuidsText(const QStringList &guids)
{
    return guids.join(QLatin1Char(' '));
}

QStringList GelernteGuidsAus(const QString &text)
{
    QStringList out;
    // A GUID is 38 characters at most; a file's text is not trusted beyond a few.
    for (const QString &g : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (g.size() <= 40 && out.size() < 16)
            out << g;
    return out;
}

bool TSchuelerZuordnung::GuidVorhanden(const QString &guid) const
{
    const QString g = guidSchluessel(guid);
    return !g.isEmpty() && FGuids.contains(g);
}

bool TSchuelerZuordnung::GuidUebernehmen(db::Connection &schule, const TSchuelerTreffer &t,
                                         const TSchuelerHerkunft &h)
{
    // A file of this database carries GUIDs it gave itself: nothing to learn.
    const QString g = guidSchluessel(h.GUID);
    if (!t.gefunden() || h.EigeneDatei || g.isEmpty() || FGuids.contains(g) ||
        FTabelle.compare(QLatin1String("Schueler"), Qt::CaseInsensitive) != 0)
        return false;
    const auto p = FPersonen.find(t.ID);
    if (p == FPersonen.end())
        return false;
    // Over the GUID as read, and never on a locked pupil: another machine may
    // have named, locked or deleted him since the pupils were read.
    if (p->GUID.isEmpty()) {
        if (schule.exec(QStringLiteral("UPDATE Schueler SET GUID=:G WHERE ID=:S AND (MLock IS NULL OR MLock=:F) "
                                       "AND (GUID IS NULL OR TRIM(GUID)='')"),
                        {{QStringLiteral("G"), g}, {QStringLiteral("S"), t.ID}, {QStringLiteral("F"), false}}) != 1)
            return false;
        p->GUID = g;
    } else {
        // His own GUID stays: the other databases that know him by it must
        // keep finding him. The new one is kept beside it.
        if (!FMitAliasen ||
            schule.exec(QStringLiteral("INSERT INTO SchuelerGUIDs (SID, SGUID, GUID) SELECT ID, :A, :G FROM Schueler "
                                       "WHERE ID=:S AND (MLock IS NULL OR MLock=:F) AND UPPER(TRIM(GUID))=:A"),
                        {{QStringLiteral("G"), g},
                         {QStringLiteral("A"), p->GUID},
                         {QStringLiteral("S"), t.ID},
                         {QStringLiteral("F"), false}}) != 1)
            return false;
        p->Aliase << g;
    }
    FGuids[g].append(t.ID);
    FJetztGelernt.insert(g);
    return true;
}

std::optional<int> TSchuelerZuordnung::herkunft(const TSchuelerHerkunft &h, bool &perGuid, bool &gelernt) const
{
    perGuid = true;
    gelernt = false;
    const QString guid = guidSchluessel(h.GUID);
    std::optional<int> perAlias; // named only by a GUID he learned here
    const auto nennt = [&](const QString &g, int id) {
        if (person(id).GUID == g)
            return true;
        if (!perAlias)
            perAlias = id;
        return false;
    };
    if (!guid.isEmpty()) {
        const QList<int> ids = FGuids.value(guid);
        if (ids.size() == 1 && nennt(guid, ids.first()))
            return ids.first();
        if (ids.size() > 1 && ids.contains(int(h.ID)) && nennt(guid, int(h.ID)))
            return int(h.ID);
    }
    // The writer knew him by a GUID from elsewhere, perhaps this school's own:
    // that counts before one this school only learned.
    for (const QString &g : h.Gelernt) {
        const QString schluessel = guidSchluessel(g);
        const QList<int> ids = FGuids.value(schluessel);
        if (ids.size() == 1 && nennt(schluessel, ids.first()))
            return ids.first();
    }
    if (perAlias) {
        gelernt = true;
        return perAlias;
    }
    perGuid = false;
    // Another database's number says nothing here unless the row's GUID stands
    // beside it.
    if (h.ID <= 0 || (!h.EigeneDatei && guid.isEmpty()))
        return std::nullopt;
    const auto p = FPersonen.constFind(int(h.ID));
    if (p == FPersonen.constEnd())
        return std::nullopt;
    // A GUID on both sides must agree: the same number is another child in
    // another database.
    if (!guid.isEmpty() && !p->GUID.isEmpty() && guid != p->GUID && !p->Aliase.contains(guid))
        return std::nullopt;
    return int(h.ID);
}

const TSchuelerZuordnung::Person &TSchuelerZuordnung::person(int id) const
{
    return *FPersonen.constFind(id); // every ID the table hands out is one of its own
}

QString TSchuelerZuordnung::nennen(int id) const
{
    const Person &p = person(id);
    QStringList teile;
    if (!p.Hinweise.Klasse.trimmed().isEmpty())
        teile << p.Hinweise.Klasse.trimmed();
    teile << (p.Wer.Geburtsdatum.isValid()
                  ? QStringLiteral("geb. ") + p.Wer.Geburtsdatum.toString(QStringLiteral("dd.MM.yyyy"))
                  : QStringLiteral("ohne Geburtsdatum"));
    return p.Wer.Name + QStringLiteral(", ") + p.Wer.Vorname + QStringLiteral(" (") + teile.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

bool TSchuelerZuordnung::DateiSchueler::gleich(const DateiSchueler &o) const
{
    if (!GUID.isEmpty() && !o.GUID.isEmpty())
        return GUID == o.GUID;
    if (ID > 0 && o.ID > 0)
        return ID == o.ID;
    // By names: a row without the birth date is of the same child as one with it.
    return SchuelerNamenSchluessel(Name, Vorname) == SchuelerNamenSchluessel(o.Name, o.Vorname) &&
           (!Geburtsdatum.isValid() || !o.Geburtsdatum.isValid() || Geburtsdatum == o.Geburtsdatum);
}

QString TSchuelerZuordnung::DateiSchueler::text() const
{
    TSchuelerIdentitaet wer;
    wer.Name = Name;
    wer.Vorname = Vorname;
    wer.Geburtsdatum = Geburtsdatum;
    return wer.Text();
}

TSchuelerTreffer TSchuelerZuordnung::Suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                                            const TSchuelerHerkunft &herkunftDatei) const
{
    const DateiSchueler d{guidSchluessel(herkunftDatei.GUID), herkunftDatei.ID, wer.Name, wer.Vorname, wer.Geburtsdatum};
    FZeilenGuid = d.GUID;
    TSchuelerTreffer t = suchen(wer, hinweise, herkunftDatei);
    FZeilenGuid.clear();
    return bedienen(std::move(t), d);
}

void TSchuelerZuordnung::kopieStand(const TSchuelerHerkunft &h) const
{
    // A copy held the pupil whose number and GUID it carries as this school
    // gave them; every pupil with a lower number was typed here before him.
    if (!h.EigeneDatei || h.ID <= 0 || h.ID > FVergeben || h.ID <= FKopieStand)
        return;
    const auto p = FPersonen.constFind(int(h.ID));
    if (p != FPersonen.constEnd() && !p->GUID.isEmpty() && p->GUID == guidSchluessel(h.GUID))
        FKopieStand = h.ID;
}

void TSchuelerZuordnung::DateiLesen(const QList<TDateiZeile> &schueler)
{
    for (const TDateiZeile &z : schueler)
        kopieStand(z.Herkunft);
    // Who each pupil of the file comes to, before anything is written.
    QHash<int, QList<DateiSchueler>> treffer;
    for (const TDateiZeile &z : schueler) {
        if (z.Wer.Name.trimmed().isEmpty() || z.Wer.Vorname.trimmed().isEmpty())
            continue;
        FZeilenGuid = guidSchluessel(z.Herkunft.GUID);
        const TSchuelerTreffer t = suchen(z.Wer, z.Hinweise, z.Herkunft);
        FZeilenGuid.clear();
        if (!t.gefunden())
            continue;
        const DateiSchueler d{guidSchluessel(z.Herkunft.GUID), z.Herkunft.ID, z.Wer.Name, z.Wer.Vorname,
                              z.Wer.Geburtsdatum};
        QList<DateiSchueler> &liste = treffer[t.ID];
        if (std::none_of(liste.cbegin(), liste.cend(), [&d](const DateiSchueler &x) { return x.gleich(d); }))
            liste << d;
    }
    for (auto it = treffer.cbegin(); it != treffer.cend(); ++it) {
        if (it->size() < 2)
            continue;
        // Two are named; a file that holds one child many times says how many more.
        QStringList dort;
        for (const DateiSchueler &d : it->mid(0, 2))
            dort << d.text();
        if (it->size() > 2)
            dort.last() += QStringLiteral(" (und %1 weitere)").arg(it->size() - 2);
        FStreitig.insert(it.key(),
                         QStringLiteral("Schüler nicht eingelesen: %1 in der Datei sind hier %2 %3 – bitte prüfen; "
                                        "bitte dort, wo die Datei geschrieben wurde, jedes Kind mit seinen Namen und "
                                        "seinem Geburtsdatum schreiben (ein doppelt eingetragenes Kind löschen) und "
                                        "die Datei noch einmal einlesen")
                             .arg(dort.join(QStringLiteral(" und ")),
                                  it->size() == 2 ? QStringLiteral("beide") : QStringLiteral("alle"), nennen(it.key())));
    }
}

TSchuelerTreffer TSchuelerZuordnung::bedienen(TSchuelerTreffer t, const DateiSchueler &d) const
{
    if (t.gefunden()) {
        if (const auto streit = FStreitig.constFind(t.ID); streit != FStreitig.cend()) {
            TSchuelerTreffer r;
            r.art = TSchuelerTreffer::Unsicher;
            r.Grund = *streit;
            FOhneTreffer.reset();
            return r;
        }
    }
    if (!t.gefunden()) {
        if (t.art != TSchuelerTreffer::Unsicher)
            FOhneTreffer = d;
        return t;
    }
    FOhneTreffer.reset();
    const auto schon = FBedient.constFind(t.ID);
    if (schon == FBedient.cend()) {
        FBedient.insert(t.ID, d);
        return t;
    }
    if (schon->gleich(d))
        return t;
    // Two pupils of one file are never one pupil here: which of them is the
    // child's right one only a person can tell.
    TSchuelerTreffer r;
    r.art = TSchuelerTreffer::Unsicher;
    r.Grund = QStringLiteral("Schüler nicht eingelesen: %1 ist hier schon %2 aus derselben Datei zugeordnet – steht "
                             "das Kind dort zweimal?")
                  .arg(nennen(t.ID), schon->text()) +
              kDasselbeKind();
    return r;
}

TSchuelerTreffer TSchuelerZuordnung::suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                                            const TSchuelerHerkunft &herkunftDatei) const
{
    kopieStand(herkunftDatei);
    bool perGuid = false, gelernt = false;
    const std::optional<int> id = herkunft(herkunftDatei, perGuid, gelernt);
    if (!id) {
        // A pupil added to a copy of this database after it was made (his
        // number there above every pupil here when the read began) stood in
        // that copy beside the pupils it held: those are no one he could be,
        // but one of his class (see kannSein); those typed here since are.
        const bool neuInKopie = herkunftDatei.EigeneDatei && herkunftDatei.ID > FVergeben;
        return nachName(wer, hinweise, std::nullopt, neuInKopie); // row 5
    }
    TSchuelerTreffer t;
    if (wer.Name.trimmed().isEmpty() || wer.Vorname.trimmed().isEmpty()) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Name oder Vorname fehlt");
        return t;
    }
    const Person &p = person(*id);
    const TSchuelerIdentitaet &hier = p.Wer;
    // The returning child: the row is to the letter the active pupil typed in
    // again when the leaver its GUID or number names came back.
    if (abgaenger(p.Hinweise))
        if (const std::optional<int> q = aktivGenau(wer, *id)) {
            t.art = TSchuelerTreffer::Gefunden;
            t.ID = *q;
            t.Abgaenger = hier;
            return t;
        }
    // Row 3's test: the child confirms the number. Names confirm folded, so a
    // name corrected only in its letters still does; as written they decide
    // whether the row is P to the letter.
    const bool nameExakt = schreibweise(hier.Name) == schreibweise(wer.Name);
    const bool vornameExakt = schreibweise(hier.Vorname) == schreibweise(wer.Vorname);
    const bool name = SchuelerNameGefaltet(hier.Name) == SchuelerNameGefaltet(wer.Name);
    const bool vorname = SchuelerNameGefaltet(hier.Vorname) == SchuelerNameGefaltet(wer.Vorname);
    const bool datum = hier.Geburtsdatum.isValid() && hier.Geburtsdatum == wer.Geburtsdatum;
    const bool datumWiderspricht =
        wer.Geburtsdatum.isValid() && hier.Geburtsdatum.isValid() && wer.Geburtsdatum != hier.Geburtsdatum;
    // A number is only a number: two databases give the same new number to two
    // children, twins among them, so it confirms only with his first name and
    // his surname or birth date, and never against another birth date. A GUID
    // is the child's own, but twins share surname and birth date: his first
    // name must be his too. A GUID this school only learned was learned by
    // names another database wrote, perhaps for the wrong one of two: it
    // confirms only with both his names, and otherwise, like a number, shows
    // whom the row could be.
    const bool bestaetigt = perGuid ? vorname && (gelernt ? name : name || datum)
                                    : vorname && (name || datum) && !datumWiderspricht;
    if (!perGuid && !bestaetigt)
        return nachName(wer, hinweise, *id);
    // Row 2: another pupil here has the row's names and P has not, with or
    // without a birth date (twins differ in the first name only); or the row
    // is, to the letter, another pupil here and not P (where it is both, as
    // for two pupils of one name without birth dates, the number is what
    // tells them apart).
    const bool namenP = nameExakt && vornameExakt;
    const bool genauP = namenP && hier.Geburtsdatum == wer.Geburtsdatum;
    const QList<Kandidat> namensgleiche = FNamen.value(SchuelerNamenSchluessel(wer.Name, wer.Vorname));
    const Kandidat *q = nullptr;
    for (const Kandidat &k : namensgleiche) {
        if (k.ID == *id)
            continue;
        if (k.Geburtsdatum == wer.Geburtsdatum && !genauP) {
            q = &k; // the row to the letter: named first
            break;
        }
        if (!namenP && !q)
            q = &k;
    }
    if (q) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler nicht eindeutig: laut Datei ist es hier %1, doch %2 %3")
                      .arg(nennen(*id),
                           q->Geburtsdatum == wer.Geburtsdatum ? QStringLiteral("Name und Geburtsdatum sind die von")
                                                               : QStringLiteral("der Name ist der von"),
                           nennen(q->ID)) +
                  kDasselbeKind();
        return t;
    }
    if (gelernt && !bestaetigt)
        return nachName(wer, hinweise, *id);
    // Row 4: a GUID of a pupil whom nothing of the row confirms.
    if (!bestaetigt) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler nicht eindeutig: laut Datei ist es hier %1, doch %2")
                      .arg(nennen(*id), name && datum && !vorname ? QStringLiteral("der Vorname ist ein anderer")
                                                                  : QStringLiteral("Name und Geburtsdatum passen nicht")) +
                  kDasselbeKind();
        return t;
    }
    t.art = TSchuelerTreffer::Gefunden;
    t.ID = *id;
    t.PerHerkunft = true;
    t.PerGuid = perGuid;
    t.GuidDiesesLesens = perGuid && FJetztGelernt.contains(guidSchluessel(herkunftDatei.GUID));
    if (!namenP || datumWiderspricht)
        t.Hier = hier;
    return rueckkehrer(t, wer, hinweise);
}

std::optional<int> TSchuelerZuordnung::perRufname(const TSchuelerIdentitaet &wer) const
{
    if (wer.Rufname.trimmed().isEmpty() || !wer.Geburtsdatum.isValid())
        return std::nullopt;
    std::optional<int> q;
    for (const Kandidat &k : FNamen.value(SchuelerNamenSchluessel(wer.Name, wer.Rufname))) {
        const Person &p = person(k.ID);
        if (p.Wer.Geburtsdatum != wer.Geburtsdatum || schreibweise(p.Wer.Name) != schreibweise(wer.Name) ||
            schreibweise(p.Wer.Vorname) != schreibweise(wer.Rufname))
            continue;
        if (q)
            return std::nullopt;
        q = k.ID;
    }
    return q;
}

std::optional<int> TSchuelerZuordnung::aktivGenau(const TSchuelerIdentitaet &wer, int abID) const
{
    const Person &ab = person(abID);
    std::optional<int> q;
    for (const Kandidat &k : FNamen.value(SchuelerNamenSchluessel(wer.Name, wer.Vorname))) {
        const Person &p = person(k.ID);
        if (k.ID == abID || abgaenger(p.Hinweise) || p.Wer.Geburtsdatum != wer.Geburtsdatum ||
            schreibweise(p.Wer.Name) != schreibweise(wer.Name) || schreibweise(p.Wer.Vorname) != schreibweise(wer.Vorname))
            continue;
        if (q)
            return std::nullopt; // two to the letter: only a person can tell
        q = k.ID;
    }
    // The leaver must be who that pupil could be: the same child, perhaps under
    // a corrected name or birth date.
    if (q && !koennte(ab, namen(person(*q).Wer), person(*q).Wer.Geburtsdatum))
        return std::nullopt;
    return q;
}

TSchuelerTreffer TSchuelerZuordnung::Suchen(const TSchuelerIdentitaet &wer) const
{
    return Suchen(wer, TSchuelerHinweise{});
}

TSchuelerTreffer TSchuelerZuordnung::Suchen(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise) const
{
    return Suchen(wer, hinweise, TSchuelerHerkunft{});
}

TSchuelerTreffer TSchuelerZuordnung::nachName(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                                              std::optional<int> genannt, bool neuInKopie) const
{
    TSchuelerTreffer t;
    const QString name = wer.Name.trimmed();
    const QString vorname = wer.Vorname.trimmed();
    if (name.isEmpty() || vorname.isEmpty()) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Name oder Vorname fehlt");
        return t;
    }
    // A header line read as data names no pupil.
    if (name.toUpper() == QLatin1String("NAME") || vorname.toUpper() == QLatin1String("VORNAME")) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Kopfzeile, kein Schüler");
        return t;
    }
    const QList<Kandidat> kandidaten = FNamen.value(SchuelerNamenSchluessel(name, vorname));
    if (kandidaten.isEmpty()) {
        t.Grund = QStringLiteral("Schüler nicht gefunden");
        t = vielleicht(t, wer, hinweise, genannt, {}, neuInKopie);
        // A register that holds all given names ("Maximilian Johannes") and the
        // call name ("Max"): the one pupil here whose first name is that call
        // name to the letter, of the surname and the birth date, is the child,
        // where nobody else could be.
        if (const std::optional<int> r = perRufname(wer); r && t.art == TSchuelerTreffer::Unsicher && t.ID < 0 &&
                                                          kannSein(wer, hinweise, genannt, {}, neuInKopie) == QList<int>{*r}) {
            TSchuelerTreffer f;
            f.art = TSchuelerTreffer::Gefunden;
            f.ID = *r;
            f.PerRufname = true;
            return rueckkehrer(f, wer, hinweise);
        }
        return t;
    }
    // Two pupils here whose names fold alike ("Groß" and "Gross"): which of
    // them a file means only a person can tell.
    QStringList schreibweisen;
    QStringList verschieden;
    for (const Kandidat &k : kandidaten) {
        const TSchuelerIdentitaet &w = person(k.ID).Wer;
        const QString s = schreibweise(w.Name) + QLatin1Char('\x1f') + schreibweise(w.Vorname);
        if (!schreibweisen.contains(s)) {
            schreibweisen << s;
            verschieden << nennen(k.ID);
        }
    }
    if (schreibweisen.size() > 1) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler nicht eindeutig: hier schreiben sich %1 fast gleich")
                      .arg(verschieden.join(QStringLiteral(" und "))) +
                  kDasselbeKind();
        return t;
    }
    if (!wer.Geburtsdatum.isValid()) {
        if (kandidaten.size() == 1) {
            // The name alone is no proof: whatever else the file knows must fit.
            const QString gegen = widerspruch(hinweise, kandidaten.first().Hinweise);
            if (!gegen.isEmpty()) {
                t.art = TSchuelerTreffer::Unsicher;
                t.Grund = QStringLiteral("Schüler nicht eindeutig: Geburtsdatum fehlt, ") + gegen;
                return t;
            }
            // Grades, texts or a card need more than the name (row 5h).
            if (hinweise.Noten && !bestaetigt(hinweise, kandidaten.first().Hinweise)) {
                t.art = TSchuelerTreffer::Unsicher;
                t.Grund = QStringLiteral("Schüler nicht eindeutig: Geburtsdatum fehlt, nichts in der Datei bestätigt ihn");
                return t;
            }
            t.art = TSchuelerTreffer::Gefunden;
            t.ID = kandidaten.first().ID;
            return rueckkehrer(t, wer, hinweise);
        }
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler nicht eindeutig: %1 Schüler dieses Namens, Geburtsdatum fehlt")
                      .arg(kandidaten.size());
        return t;
    }
    QList<int> gleich;
    bool ohneDatum = false;
    for (const Kandidat &k : kandidaten) {
        if (k.Geburtsdatum == wer.Geburtsdatum)
            gleich << k.ID;
        else if (!k.Geburtsdatum.isValid())
            ohneDatum = true;
    }
    if (gleich.size() == 1) {
        t.art = TSchuelerTreffer::Gefunden;
        t.ID = gleich.first();
        return rueckkehrer(t, wer, hinweise);
    } else if (gleich.size() > 1) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler mehrfach vorhanden");
    } else if (ohneDatum) {
        t.art = TSchuelerTreffer::Unsicher;
        t.Grund = QStringLiteral("Schüler nicht eindeutig: Schüler dieses Namens ohne Geburtsdatum vorhanden");
    } else {
        // Another child, where he could be nobody here; a road that makes no
        // pupil beside a namesake says the same as a refusal of who he could be.
        QStringList namen;
        for (const Kandidat &k : kandidaten)
            namen << nennen(k.ID);
        t.art = TSchuelerTreffer::AnderesGeburtsdatum;
        t.Grund = QStringLiteral("Schüler nicht eingelesen: vielleicht %1").arg(namen.join(QStringLiteral(" oder "))) +
                  kBeideWege();
        return vielleicht(t, wer, hinweise, genannt, kandidaten, neuInKopie);
    }
    return t;
}

TSchuelerZuordnung::Namen TSchuelerZuordnung::namen(const TSchuelerIdentitaet &wer)
{
    return {SchuelerNameGefaltet(wer.Name), SchuelerNameGefaltet(wer.Vorname), SchuelerNameGefaltet(wer.Rufname)};
}

TSchuelerZuordnung::Aehnlich TSchuelerZuordnung::aehnlich(const Person &p, const Namen &n)
{
    Aehnlich a;
    a.Name = kannDerselbeName(p.NameF, n.Name);
    // His first name or call name against the row's first name or call name.
    for (const QString *hier : {&p.VornameF, &p.RufnameF})
        for (const QString *dort : {&n.Vorname, &n.Rufname})
            a.Vorname = a.Vorname || kannDerselbeName(*hier, *dort);
    a.Vertauscht = kannDerselbeName(p.NameF, n.Vorname) &&
                   (kannDerselbeName(p.VornameF, n.Name) || kannDerselbeName(p.RufnameF, n.Name));
    return a;
}

bool TSchuelerZuordnung::koennte(const Person &p, const Namen &n, const QDate &geb)
{
    const Aehnlich a = aehnlich(p, n);
    const QDate &seins = p.Wer.Geburtsdatum;
    // Of his birth date, one name is enough: a call name or pet name that is no
    // part of the full name, a surname changed by marriage or adoption, the
    // names swapped between the fields. One thing may differ at a time: of a
    // date one slip from his, or without a date on one side, both names must
    // be his as they may be written otherwise.
    if (seins.isValid() && geb.isValid() && seins == geb)
        return a.einer();
    if (seins.isValid() && geb.isValid() && !datumVertippt(seins, geb))
        return false;
    // Born on the same day a year apart with first names that differ: siblings
    // ("Lena" 2015, "Lea" 2016), not a year mistyped.
    if (seins.isValid() && geb.isValid() && seins.year() != geb.year() && seins.month() == geb.month() &&
        seins.day() == geb.day() && n.Vorname != p.VornameF &&
        (n.Rufname.isEmpty() || n.Rufname != p.VornameF) && (p.RufnameF.isEmpty() || p.RufnameF != n.Vorname))
        return false;
    return a.beide();
}

QList<QDate> TSchuelerZuordnung::vertippt(const QDate &d)
{
    // Every date one typing slip from d: a digit of "ddMMyyyy" replaced, two
    // neighbouring digits swapped, day and month swapped.
    QList<QDate> out;
    if (!d.isValid())
        return out;
    const QString t = d.toString(QStringLiteral("ddMMyyyy"));
    const auto dazu = [&](const QString &z) {
        const QDate x(z.mid(4, 4).toInt(), z.mid(2, 2).toInt(), z.left(2).toInt());
        if (x.isValid() && x != d && !out.contains(x))
            out << x;
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        for (char c = '0'; c <= '9'; ++c) {
            QString z = t;
            z[i] = QLatin1Char(c);
            dazu(z);
        }
        if (i + 1 < t.size()) {
            QString z = t;
            std::swap(z[i], z[i + 1]);
            dazu(z);
        }
    }
    dazu(t.mid(2, 2) + t.left(2) + t.mid(4));
    return out;
}

QList<int> TSchuelerZuordnung::kannSein(const TSchuelerIdentitaet &wer, const TSchuelerHinweise &hinweise,
                                        std::optional<int> genannt, const QList<Kandidat> &namensvettern,
                                        bool neuInKopie) const
{
    // However it is spelled, weighing it against every pupil would only cost time.
    if (!SchuelerNameHatPlatz(wer.Name, wer.Vorname))
        return {};
    const QString klasse = klasseGefaltet(hinweise.Klasse);
    const auto inKlasse = [&](const Person &p) {
        return !klasse.isEmpty() && !hinweise.Frueher && klasseGefaltet(p.Hinweise.Klasse) == klasse;
    };
    const Namen n = namen(wer);
    QList<int> ids;
    // A pupil this read made was named apart from the rows before him: he is
    // who a later row could be only when both names could be his and the birth
    // dates do not say otherwise (twins who arrive together stay two). For a
    // pupil new in a copy of this database, those the copy held stood beside
    // him when he was typed there: only one of his class counts among them.
    const auto dazu = [&](int id) {
        if (ids.contains(id))
            return;
        const Person &p = person(id);
        // A boy is no girl's other spelling: where both sides say the sex and it differs, he is another child.
        if (anderesGeschlecht(p.Wer.Geschlecht, wer.Geschlecht))
            return;
        if (p.Neu) {
            // Two GUIDs of the database that wrote the file, and first names
            // that differ (twins share the rest): it keeps two children apart.
            const auto fuer = FBedient.constFind(id);
            if (!FZeilenGuid.isEmpty() && fuer != FBedient.cend() && !fuer->GUID.isEmpty() &&
                fuer->GUID != FZeilenGuid && teileSortiert(p.VornameF) != teileSortiert(n.Vorname))
                return;
            const QDate &a = p.Wer.Geburtsdatum, &b = wer.Geburtsdatum;
            if (!aehnlich(p, n).beide() || (a.isValid() && b.isValid() && a != b && !datumVertippt(a, b)))
                return;
        }
        if (neuInKopie && id <= FKopieStand && !inKlasse(p))
            return;
        ids << id;
    };
    // The same names with another birth date: a date corrected on one side,
    // where that is plausible. A namesake of another age elsewhere is another
    // child, and a leaver is none for a row of a class that is taught now.
    const bool aktiv = !klasse.isEmpty() && !hinweise.Frueher && !abgaenger(hinweise);
    for (const Kandidat &k : namensvettern) {
        if (aktiv && abgaenger(k.Hinweise))
            continue;
        const bool stufe = hinweise.Stufe > 0 && k.Hinweise.Stufe >= hinweise.Stufe &&
                           k.Hinweise.Stufe <= hinweise.Stufe + (hinweise.Frueher ? std::max(0, hinweise.Jahre) : 0);
        if ((k.Geburtsdatum.isValid() && k.Geburtsdatum == wer.Geburtsdatum) ||
            datumVertippt(k.Geburtsdatum, wer.Geburtsdatum) || inKlasse(person(k.ID)) || stufe)
            dazu(k.ID);
    }
    // Of his birth date or one slip from it, in any class.
    if (wer.Geburtsdatum.isValid()) {
        QList<QDate> tage{wer.Geburtsdatum};
        tage << vertippt(wer.Geburtsdatum);
        for (const QDate &tag : std::as_const(tage))
            for (const int id : FTage.value(tag))
                if (koennte(person(id), n, wer.Geburtsdatum))
                    dazu(id);
    }
    // Without a birth date on one side: both names could be his, in the row's
    // class (any class where the row names none, or where a card of an earlier
    // year names that year's). Every pupil there is tested, not only those an
    // index of sounds would bring.
    const auto ohneDatum = [&](int id) {
        const Person &p = person(id);
        if (!(wer.Geburtsdatum.isValid() && p.Wer.Geburtsdatum.isValid()) && koennte(p, n, wer.Geburtsdatum))
            dazu(id);
    };
    if (!klasse.isEmpty() && !hinweise.Frueher) {
        for (const int id : FKlassenIDs.value(klasse))
            ohneDatum(id);
    } else {
        for (auto it = FPersonen.cbegin(); it != FPersonen.cend(); ++it)
            ohneDatum(it.key());
    }
    // The pupil the row's number names, where a name or the birth date is his.
    if (genannt) {
        const Person &p = person(*genannt);
        if (p.NameF == n.Name || p.VornameF == n.Vorname ||
            (p.Wer.Geburtsdatum.isValid() && p.Wer.Geburtsdatum == wer.Geburtsdatum))
            dazu(*genannt);
    }
    return ids;
}

TSchuelerTreffer TSchuelerZuordnung::rueckkehrer(TSchuelerTreffer t, const TSchuelerIdentitaet &wer,
                                                 const TSchuelerHinweise &hinweise) const
{
    if (!t.gefunden() || !abgaenger(person(t.ID).Hinweise))
        return t;
    // A leaver typed in again when he came back, perhaps under a corrected
    // name or birth date: the old row and the new one are the same child, and
    // which of them the file means only a person can tell. So are the pupils
    // who could be him by the row and by the leaver's own names.
    const TSchuelerIdentitaet &hier = person(t.ID).Wer;
    QList<int> ids;
    for (const TSchuelerIdentitaet &w : {wer, hier})
        for (const int id : kannSein(w, hinweise, std::nullopt, FNamen.value(SchuelerNamenSchluessel(w.Name, w.Vorname)),
                                     false))
            if (id != t.ID && !abgaenger(person(id).Hinweise) && !ids.contains(id))
                ids << id;
    if (ids.isEmpty())
        return t;
    QStringList namen;
    for (const int id : std::as_const(ids))
        namen << nennen(id);
    TSchuelerTreffer r;
    r.art = TSchuelerTreffer::Unsicher;
    r.Grund = QStringLiteral("Schüler nicht eindeutig: laut Datei ist es hier der Abgänger %1, in der Klasse steht %2")
                  .arg(nennen(t.ID), namen.join(QStringLiteral(" oder "))) +
              kDasselbeKind();
    return r;
}

TSchuelerTreffer TSchuelerZuordnung::vielleicht(TSchuelerTreffer t, const TSchuelerIdentitaet &wer,
                                                const TSchuelerHinweise &hinweise, std::optional<int> genannt,
                                                const QList<Kandidat> &namensvettern, bool neuInKopie) const
{
    const QList<int> ids = kannSein(wer, hinweise, genannt, namensvettern, neuInKopie);
    if (ids.isEmpty())
        return t;
    QStringList namen;
    for (const int id : ids)
        namen << nennen(id);
    t.art = TSchuelerTreffer::Unsicher;
    t.ID = -1;
    t.Grund = QStringLiteral("Schüler nicht eingelesen: vielleicht %1").arg(namen.join(QStringLiteral(" oder "))) +
              kBeideWege();
    return t;
}
