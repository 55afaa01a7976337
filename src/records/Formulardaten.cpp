/*
 * Computes a report card's averages from its list of name/value fields. The list rules fill a
 * Regel with predicates and share durchschnitt, the fixed subject sets share festerSatz, and
 * learning fields and configured subject lists have weighted sums of their own. These sums read
 * Items through a TNotenleser made from Skala, so Skala must be set before an average is asked
 * for. Each yields an exact fraction or nullopt, which format turns into text or an empty string.
 * GetDNotenAuswahlStr and DNotenFelder gather the results for display and for the document's
 * fields.
 */
#include "records/Formulardaten.h"

#include "records/ZLNotenskala.h"
#include "records/ZLTextUtil.h"
#include "records/ZLZeugnis.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace {

const QString kNote = QStringLiteral("Note_");
const QString kKurs = QStringLiteral("Kurs_");
constexpr int kMaxListenEintraege = 255;

bool enthaeltEines(const QString &name, std::initializer_list<const char *> teile)
{
    for (const char *teil : teile) {
        if (name.contains(QLatin1String(teil)))
            return true;
    }
    return false;
}

// The code links a grade to its course field: "Note_MA" and "Kurs_MA" both give "MA". Empty when
// the prefix does not occur.
QString codeNach(const QString &name, const QString &praefix)
{
    const int i = name.indexOf(praefix);
    return i < 0 ? QString() : name.mid(i + praefix.size());
}

bool istKursAbschlag(const QString &wert)
{
    const QString t = wert.trimmed();
    return t == QLatin1String("E") || t == QLatin1String("A");
}

} // namespace

// One list rule: which fields count, which course fields may lower a counted
// grade, and whether the sum must be positive as well as the count.
struct TFormularDaten::Regel {
    // durchschnitt calls zaehlt and kursGilt without testing them, so a rule must set both;
    // calling an empty std::function throws. Only auslassen may stay unset.
    std::function<bool(const QString &)> zaehlt;
    std::function<bool(const QString &)> kursGilt;
    std::function<bool(const QString &)> auslassen; // beyond the common skips
    // Has no effect on a card of points, where a sum of 0 is a valid result.
    bool summePositiv = false;
};

// Tests for the parts anywhere in the name. DurchschnittLF does not ask here, since the "Note_LF"
// fields left out of the list rules are the ones it averages.
bool TFormularDaten::Ausgelassen(const QString &name)
{
    return enthaeltEines(name, {"Note_AV", "Note_SV", "Note_LF", "Note_("});
}

// Appends without looking for the name, so duplicates are possible: GetData then finds the first
// one, while durchschnitt counts them all. UpdateData replaces instead.
int TFormularDaten::AddData(const QString &aName, const QString &aData)
{
    Items.push_back({aName, aData});
    return int(Items.size()) - 1;
}

// Overwrites the first entry of the trimmed name or appends a new one; the index returned is valid
// in both cases.
int TFormularDaten::UpdateData(const QString &aName, const QString &aData)
{
    const QString name = aName.trimmed();
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].Name == name) {
            Items[i].Data = aData;
            return int(i);
        }
    }
    return AddData(name, aData);
}

// An empty result can mean a missing entry or one with empty text; the averages treat the two
// alike.
QString TFormularDaten::GetData(const QString &aName) const
{
    for (const TFormularDatenfeld &f : Items) {
        if (f.Name == aName)
            return f.Data;
    }
    return {};
}

int TFormularDaten::GetDataInt(const QString &aName) const
{
    for (const TFormularDatenfeld &f : Items) {
        if (f.Name == aName) {
            bool ok = false;
            // Skala plays no part here: the leading number is returned as it stands, without
            // conversion from points.
            const int note = records::leadingNumber(f.Data, &ok);
            return ok ? note : -1;
        }
    }
    return -1;
}

// Works in two passes because a course field may stand before its grade in Items: the first sums
// the grades and notes their subjects, the second applies the course levels. With Note_DE 3,
// Note_MA 2 and Kurs_MA "E" the sum is 5 - 1 = 4 and the average 4 / 2 = 2.
std::optional<ZLBruch> TFormularDaten::durchschnitt(const Regel &regel) const
{
    const TNotenleser leser = Notenleser();
    qint64 summe = 0;
    qint64 anzahl = 0;
    QSet<QString> benotet;
    for (const TFormularDatenfeld &f : Items) {
        if (Ausgelassen(f.Name) || (regel.auslassen && regel.auslassen(f.Name)) || !regel.zaehlt(f.Name))
            continue;
        // 0 points is a grade; a grade 1 to 6 is never 0.
        if (const std::optional<int> note = leser.wert(f.Data)) {
            summe += *note;
            ++anzahl;
            benotet.insert(codeNach(f.Name, kNote));
        }
    }
    // Points return before the course pass: one better would mean a higher number there, and a sum
    // of 0 is a real average.
    if (leser.punkte())
        return anzahl > 0 ? std::optional<ZLBruch>(ZLBruch{summe, 1} / ZLBruch::ganz(anzahl)) : std::nullopt;
    // A course level "E" or "A" counts a subject one grade better, but only a
    // subject that has a counted grade here, and once per subject.
    QSet<QString> abgezogen;
    for (const TFormularDatenfeld &f : Items) {
        if (!f.Name.contains(kKurs) || !regel.kursGilt(f.Name) || !istKursAbschlag(f.Data))
            continue;
        const QString code = codeNach(f.Name, kKurs);
        if (benotet.contains(code) && !abgezogen.contains(code)) {
            abgezogen.insert(code);
            --summe;
        }
    }
    // A single grade 1 with course level "E" brings the sum to 0; rules with summePositiv then
    // give no average, the others give 0.
    if (anzahl <= 0 || summe < 0 || (regel.summePositiv && summe <= 0))
        return std::nullopt;
    return ZLBruch{summe, 1} / ZLBruch::ganz(anzahl);
}

QString TFormularDaten::format(const std::optional<ZLBruch> &wert, bool inWorten) const
{
    if (!wert)
        return {};
    const TZLZeugnisnoten standard;
    // Until gZeugnisnoten is set, a default-constructed formatter is used.
    const TZLZeugnisnoten &formatierer = gZeugnisnoten ? *gZeugnisnoten : standard;
    const QString text = formatierer.ZLFormatDNote(*wert);
    // The words are made from the formatted text, not from the fraction, so the figure and its
    // wording agree.
    return inWorten ? TZLZeugnisnoten::ZLDNoteStrInWorten(text) : text;
}

// fachtyp is matched anywhere in the field name; called with "Note_" it takes in all grades that
// Ausgelassen lets through.
QString TFormularDaten::GetDurchschnittsnoteStr(const QString &fachtyp, bool aInWorten) const
{
    Regel regel;
    regel.zaehlt = [&fachtyp](const QString &n) { return n.contains(fachtyp); };
    regel.kursGilt = [](const QString &) { return true; };
    return format(durchschnitt(regel), aInWorten);
}

// All grades except those with "Note_WF" in their name; a course level can lower any counted
// subject.
QString TFormularDaten::GetDurchschnittsnotePFWPFStr() const
{
    Regel regel;
    regel.zaehlt = [](const QString &n) {
        return n.contains(kNote) && !n.contains(QLatin1String("Note_WF"));
    };
    regel.kursGilt = [](const QString &) { return true; };
    regel.summePositiv = true;
    return format(durchschnitt(regel), false);
}

QString TFormularDaten::GetDurchschnittsnoteD3Str(bool aInWorten) const
{
    Regel regel;
    // Matching is by part of the name, so "Note_DE" also leaves out longer names that contain it.
    regel.zaehlt = [](const QString &n) {
        return n.contains(kNote) &&
               !enthaeltEines(n, {"Note_EN", "Note_MA", "Note_FS1", "Note_FS2", "Note_FS3", "Note_DE"});
    };
    regel.kursGilt = [](const QString &n) { return !enthaeltEines(n, {"Kurs_EN", "Kurs_MA"}); };
    regel.summePositiv = true;
    return format(durchschnitt(regel), aInWorten);
}

QString TFormularDaten::GetDurchschnittsnoteD4Str(bool aInWorten) const
{
    Regel regel;
    // These are left out in addition to the names Ausgelassen rejects. "Note_ET" already covers
    // "Note_ETH".
    regel.auslassen = [](const QString &n) {
        return enthaeltEines(n, {"Note_SP", "Note_RE", "Note_ETH", "Note_ET"});
    };
    regel.zaehlt = [](const QString &n) { return n.contains(kNote); };
    // Note_EN and Note_MA do count in this average, but a course level in them does not lower the
    // sum.
    regel.kursGilt = [](const QString &n) { return !enthaeltEines(n, {"Kurs_EN", "Kurs_MA"}); };
    regel.summePositiv = true;
    return format(durchschnitt(regel), aInWorten);
}

namespace {
struct FesteNote {
    const char *feld;
    // Enters both the sum and the divisor, so a weight of 2 acts like the same grade given twice.
    int gewicht;
    const char *kurs; // course field that counts this grade one better, or nullptr
};
} // namespace

// Averages a fixed set of fields looked up by exact name. A field without a readable grade drops
// out of sum and divisor alike: with DE 2 and MA 3 counted twice and SU 1 once the result is (4 +
// 6 + 1) / 5 = 2.2, without SU it is 10 / 4 = 2.5.
static std::optional<ZLBruch> festerSatz(const TFormularDaten &daten, std::initializer_list<FesteNote> noten)
{
    const TNotenleser leser = daten.Notenleser();
    qint64 summe = 0;
    qint64 anzahl = 0;
    for (const FesteNote &n : noten) {
        const std::optional<int> wert = leser.wert(daten.GetData(QLatin1String(n.feld)));
        if (!wert)
            continue;
        int note = *wert;
        // Only grades 1 to 6 improve by going down, so points are left as they are.
        if (n.kurs && !leser.punkte()) {
            const QString kurs = daten.GetData(QLatin1String(n.kurs));
            if (kurs == QLatin1String("E") || kurs == QLatin1String("A"))
                --note;
        }
        summe += qint64(note) * n.gewicht;
        anzahl += n.gewicht;
    }
    if (anzahl <= 0)
        return std::nullopt;
    return ZLBruch{summe, 1} / ZLBruch::ganz(anzahl);
}

QString TFormularDaten::GetDurchschnittsnoteDeMaENStr() const
{
    return format(
        festerSatz(*this, {{"Note_DE", 1, nullptr}, {"Note_MA", 1, "Kurs_MA"}, {"Note_EN", 1, "Kurs_EN"}}),
        false);
}

QString TFormularDaten::GetDurchschnittsnoteDeMaSUStr() const
{
    return format(
        festerSatz(*this, {{"Note_DE", 1, nullptr}, {"Note_MA", 1, nullptr}, {"Note_SU", 1, nullptr}}),
        false);
}

QString TFormularDaten::GetDurchschnittsnoteDeMaFSSUStr() const
{
    // Note_FS1 and Note_EN are independent entries: a card with just one of them averages over
    // that one, a card with both counts both.
    return format(festerSatz(*this, {{"Note_DE", 1, nullptr},
                                     {"Note_MA", 1, nullptr},
                                     {"Note_FS1", 1, nullptr},
                                     {"Note_EN", 1, nullptr},
                                     {"Note_SU", 1, nullptr}}),
                  false);
}

QString TFormularDaten::GetDurchschnittsnote2De2MaSUStr() const
{
    return format(
        festerSatz(*this, {{"Note_DE", 2, nullptr}, {"Note_MA", 2, nullptr}, {"Note_SU", 1, nullptr}}),
        false);
}

// ---------------------------------------------------------------- learning fields

int TFormularDaten::GetNoteLFZeitrichtwert(const QString &aNotenfeld) const
{
    // Offset 7 skips "Note_LF", so the name must begin with it: "Note_LF12" gives "12" and leads
    // to the field "Zeitrichtwert_LF12".
    const QString nummer = aNotenfeld.mid(7, 4).trimmed();
    bool gefunden = false;
    QString wert;
    for (const TFormularDatenfeld &f : Items) {
        if (f.Name == QStringLiteral("Zeitrichtwert_LF") + nummer) {
            gefunden = true;
            wert = f.Data;
            break;
        }
    }
    if (!gefunden)
        return 100;
    bool ok = false;
    // Only the first three characters are read, so "120 Std" gives 120. An unreadable value weighs
    // 100, the same as a missing field, but a written 0 is kept and takes the grade out of the
    // average.
    const int gewicht = wert.trimmed().left(3).toInt(&ok);
    return ok ? gewicht : 100;
}

// Weights each learning-field grade by its hours field: grade 2 with 80 and grade 3 with 40 give
// (160 + 120) / 120 = 7/3. The factor multiplies the finished average, so aWichtung 2 makes it
// 14/3.
std::optional<ZLBruch> TFormularDaten::DurchschnittLF(int aWichtung) const
{
    const TNotenleser leser = Notenleser();
    qint64 summe = 0;
    qint64 gewichte = 0;
    for (const TFormularDatenfeld &f : Items) {
        if (!f.Name.contains(QLatin1String("Note_LF")))
            continue;
        const std::optional<int> note = leser.wert(f.Data);
        if (!note)
            continue;
        const int gewicht = GetNoteLFZeitrichtwert(f.Name);
        gewichte += gewicht;
        summe += qint64(*note) * gewicht;
    }
    // Stops a division by zero when there is no grade or all weights are 0. A sum of 0 is a result
    // only for points.
    if (gewichte <= 0 || (summe <= 0 && !leser.punkte()))
        return std::nullopt;
    return ZLBruch{summe, 1} / ZLBruch::ganz(gewichte) * ZLBruch::ganz(aWichtung);
}

double TFormularDaten::GetDurchschnittsnoteLF(int aWichtung) const
{
    // On a card of points 0.0 can also be a true average; DurchschnittLF tells the two apart.
    const auto wert = DurchschnittLF(aWichtung);
    return wert ? wert->wert() : 0.0;
}

QString TFormularDaten::GetDurchschnittsnoteLFStr(int aWichtung, bool aInWorten) const
{
    return format(DurchschnittLF(aWichtung), aInWorten);
}

// ---------------------------------------------------------------- subject lists

std::optional<ZLBruch> TFormularDaten::DurchschnittListe(const QString &liste, QChar trenner) const
{
    const TNotenleser leser = Notenleser();
    ZLBruch summe;
    ZLBruch gewichte;
    // An entry is a subject code with an optional weight after "*". "DE*2+MA" split at "+", with
    // DE 2 and MA 3, gives (2 * 2 + 3) / 3 = 7/3. In a list separated by commas a weight cannot
    // hold a decimal comma, as the split would cut it in two.
    const QStringList eintraege = liste.split(trenner);
    // The limit counts raw entries, including empty ones and those without a grade.
    for (int i = 0; i < eintraege.size() && i < kMaxListenEintraege; ++i) {
        const QString eintrag = eintraege.at(i);
        const int stern = eintrag.indexOf(QLatin1Char('*'));
        const QString code = (stern < 0 ? eintrag : eintrag.left(stern)).trimmed();
        ZLBruch gewicht = ZLBruch::ganz(1);
        if (stern >= 0) {
            bool ok = false;
            // A weight that cannot be read leaves the entry in the average with weight 1.
            const ZLBruch gelesen = ZLBruch::dezimal(eintrag.mid(stern + 1), &ok);
            if (ok)
                gewicht = gelesen;
        }
        if (code.isEmpty())
            continue;
        ZLBruch wert;
        // This code brings in the whole learning-field average as one entry, under the weight
        // given for it in the list.
        if (code == QLatin1String("DLFXX")) {
            const auto lf = DurchschnittLF(1);
            if (!lf)
                continue;
            wert = *lf;
        } else {
            const std::optional<int> note = leser.wert(GetData(kNote + code));
            if (!note)
                continue;
            wert = ZLBruch::ganz(*note);
        }
        if (!wert.positiv() && !leser.punkte())
            continue;
        summe = summe + wert * gewicht;
        gewichte = gewichte + gewicht;
    }
    // The weights must add up to more than 1/10, which also keeps a zero divisor out. A list whose
    // only graded entry weighs exactly 0.1 gives no average.
    if (gewichte.vergleich(ZLBruch{1, 10}) <= 0)
        return std::nullopt;
    return summe / gewichte;
}

QString TFormularDaten::GetDurchschnittsnoteDXStr(const QString &aNoteDXFaecher, bool aInWorten) const
{
    if (aNoteDXFaecher.isEmpty())
        return {};
    return format(DurchschnittListe(aNoteDXFaecher, QLatin1Char('+')), aInWorten);
}

QString TFormularDaten::GetDurchschnittsnoteFaecherlisteStr(const QString &aFaecherliste,
                                                            bool aInWorten) const
{
    if (aFaecherliste.isEmpty())
        return {};
    // Only the part in the first parentheses is used: "D(DE*2,MA)" gives "DE*2,MA". Without a
    // closing one the rest of the text is taken; without an opening one the list stays empty and
    // so does the result.
    const int auf = aFaecherliste.indexOf(QLatin1Char('('));
    QString liste;
    if (auf >= 0) {
        const int zu = aFaecherliste.indexOf(QLatin1Char(')'), auf + 1);
        liste = zu < 0 ? aFaecherliste.mid(auf + 1) : aFaecherliste.mid(auf + 1, zu - auf - 1);
    }
    return format(DurchschnittListe(liste, QLatin1Char(',')), aInWorten);
}

// ---------------------------------------------------------------- counts and selection

int TFormularDaten::GetNoteAnzahl(int aNote) const
{
    // Counted in grade steps of the card's scale: on a card of points "11" is a 2.
    const TNotenleser leser = Notenleser();
    int anzahl = 0;
    for (const TFormularDatenfeld &f : Items) {
        if (!Ausgelassen(f.Name) && f.Name.contains(kNote) && leser.notenstufe(f.Data) == aNote)
            ++anzahl;
    }
    return anzahl;
}

// The overall average comes first whether it was selected or not. The chosen codes follow in the
// order given; unknown codes and averages without a value are dropped along with their separator.
QString TFormularDaten::GetDNotenAuswahlStr(const QString &aDNotenAuswahlStr,
                                            const QString &aTrennZeichen) const
{
    QString out;
    const QString gesamt = GetDurchschnittsnoteStr(kNote, false);
    if (!gesamt.isEmpty())
        out = QStringLiteral("Ø=") + gesamt;
    for (const QString &roh : aDNotenAuswahlStr.split(QLatin1Char(','))) {
        const QString code = roh.trimmed();
        QString wert;
        if (code == QLatin1String("D1"))
            wert = GetDurchschnittsnotePFWPFStr();
        else if (code == QLatin1String("D2"))
            wert = GetDurchschnittsnoteDeMaENStr();
        else if (code == QLatin1String("D3"))
            wert = GetDurchschnittsnoteD3Str(false);
        else if (code == QLatin1String("D4"))
            wert = GetDurchschnittsnoteD4Str(false);
        else if (code == QLatin1String("DGS1"))
            wert = GetDurchschnittsnoteDeMaSUStr();
        else if (code == QLatin1String("DGS2"))
            wert = GetDurchschnittsnoteDeMaFSSUStr();
        else if (code == QLatin1String("DGS3"))
            wert = GetDurchschnittsnote2De2MaSUStr();
        else if (code == QLatin1String("DLF") || code == QLatin1String("DLFXX"))
            wert = GetDurchschnittsnoteLFStr(1, false);
        else if (code == QLatin1String("DLFXX2"))
            wert = GetDurchschnittsnoteLFStr(2, false);
        else if (code.startsWith(QLatin1String("DX"))) {
            // "DX3" reads DNotenListen[3]. The numbering starts at 1, and the range check keeps
            // other numbers from indexing outside the lists.
            bool ok = false;
            const int n = code.mid(2).toInt(&ok);
            if (ok && n >= 1 && n <= kDNotenListenAnzahl)
                wert = GetDurchschnittsnoteDXStr(DNotenListen[n], false);
        }
        if (wert.isEmpty())
            continue;
        if (!out.isEmpty())
            out += aTrennZeichen;
        out += code + QLatin1Char('=') + wert;
    }
    return out;
}

// Averages without a value are returned too, with empty text, so that FormularDNotenSetzen clears
// a field whose grades have been removed.
std::vector<TFormularDatenfeld> TFormularDaten::DNotenFelder() const
{
    std::vector<TFormularDatenfeld> felder;
    auto add = [&felder](const QString &name, const QString &wert) {
        // FormularDNotenSetzen cuts the name at this "@" to form the older field name, so the
        // suffix has to stay.
        felder.push_back({name + QStringLiteral("@zeugnis"), wert});
    };
    add(QStringLiteral("Notendurchschnitt"), GetDurchschnittsnoteStr(kNote, false));
    add(QStringLiteral("NotendurchschnittW"), GetDurchschnittsnoteStr(kNote, true));
    add(QStringLiteral("NotendurchschnittLF"), GetDurchschnittsnoteLFStr(1, false));
    add(QStringLiteral("NotendurchschnittLFW"), GetDurchschnittsnoteLFStr(1, true));
    for (int n = 1; n <= kDNotenListenAnzahl; ++n) {
        // Each list fills a pair of fields, "NotendurchschnittDX1" with the figure and
        // "NotendurchschnittDX1W" with its wording.
        const QString name = QStringLiteral("NotendurchschnittDX") + QString::number(n);
        add(name, GetDurchschnittsnoteDXStr(DNotenListen[n], false));
        add(name + QLatin1Char('W'), GetDurchschnittsnoteDXStr(DNotenListen[n], true));
    }
    add(QStringLiteral("NotendurchschnittD4"), GetDurchschnittsnoteD4Str(false));
    add(QStringLiteral("NotendurchschnittD4W"), GetDurchschnittsnoteD4Str(true));
    return felder;
}
