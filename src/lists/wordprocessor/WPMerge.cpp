/*
 * Computes the text of each merge field and writes it into a word-processor document.
 * WPMergeFields walks the fields and asks WPMergeFieldText, which picks the source by the scope in
 * the field name: one of the global records, the recommendation rules here, or today's date.
 * Throughout, nullopt means the field stays as it is, while an empty string empties it.
 * WPWrittenFields wraps such a fill for repeated merges and first puts back the texts the fields
 * had before the previous one.
 */
#include "lists/wordprocessor/WPMerge.h"

#include "lists/wordprocessor/zlBrief.h"
#include "platform/os/Clock.h"
#include "platform/wp/Fields.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"

#include <QDate>
#include <QHash>
#include <QLocale>

// Takes the name from the school record, unlike RecommendedSchoolForm, which names the type of
// school. "GE" and "IGS" share one entry.
QString RecommendedSchoolName(const QString &ACode)
{
    if (!gSchule)
        return QString();
    if (ACode == QLatin1String("HS"))
        return gSchule->SLESchuleHS;
    if (ACode == QLatin1String("RS"))
        return gSchule->SLESchuleRS;
    if (ACode == QLatin1String("GY"))
        return gSchule->SLESchuleGY;
    if (ACode == QLatin1String("GE") || ACode == QLatin1String("IGS"))
        return gSchule->SLESchuleGE;
    return QString();
}

namespace {

// A recommended school form as a letter names it: alone ("Empfohlene Schulform:
// Gymnasium") and after "den Besuch" ("des Gymnasiums").
struct TEmpfohleneSchulform {
    // Both point to string literals, so nothing has to be freed. The second form carries its own
    // article because the genitive differs: "der Realschule", but "des Gymnasiums".
    const char16_t *name;
    const char16_t *nachBesuch;
};

// Returns a pointer into a static table that is built on the first call and never changed
// afterwards, so it stays valid. Codes must match exactly, including case; nullptr sends the
// callers on to schulformLabel.
const TEmpfohleneSchulform *empfohleneSchulform(const QString &code)
{
    static const QHash<QString, TEmpfohleneSchulform> formen{
        {QStringLiteral("HS"), {u"Hauptschule", u"der Hauptschule"}},
        {QStringLiteral("RS"), {u"Realschule", u"der Realschule"}},
        {QStringLiteral("GY"), {u"Gymnasium", u"des Gymnasiums"}},
        {QStringLiteral("GE"), {u"Gesamtschule", u"der Gesamtschule"}},
        {QStringLiteral("GES"), {u"Gesamtschule", u"der Gesamtschule"}},
        {QStringLiteral("IGS"), {u"Gesamtschule", u"der Gesamtschule"}},
        {QStringLiteral("OS"), {u"Oberschule", u"der Oberschule"}},
        {QStringLiteral("OBS"), {u"Oberschule", u"der Oberschule"}},
        {QStringLiteral("FÖ"), {u"Förderschule", u"der Förderschule"}},
        {QStringLiteral("FÖS"), {u"Förderschule", u"der Förderschule"}},
        {QStringLiteral("HR"), {u"Hauptschule oder Realschule", u"der Hauptschule oder der Realschule"}},
        {QStringLiteral("RG"), {u"Realschule oder Gymnasium", u"der Realschule oder des Gymnasiums"}},
    };
    const auto it = formen.constFind(code);
    return it == formen.constEnd() ? nullptr : &*it;
}

// Any other code the school's list of school forms names ("FÖS-L", "KGS RS"): its
// label there, as the card prints it; empty for a code the list does not know.
QString schulformLabel(const QString &code)
{
    if (code.trimmed().isEmpty())
        return QString();
    const QString label = GetBezeichnungFromName(QStringLiteral("SCHULFORM"), code);
    // A lookup that hands back the code itself counts as not found, so a bare code does not end up
    // in a letter.
    return label == code ? QString() : label;
}

} // namespace

QString RecommendedSchoolForm(const QString &ACode)
{
    const TEmpfohleneSchulform *f = empfohleneSchulform(ACode);
    return f ? QString::fromUtf16(f->name) : schulformLabel(ACode);
}

// Tries three wordings in turn: the table's genitive, "der Schulform " plus the label from the
// school's list, and a blank of 20 underscores to fill in by hand. "GY" gives "... schlägt den
// Besuch des Gymnasiums", then a line break and the fixed ending.
QString RecommendationSentence(const QString &ACode)
{
    const TEmpfohleneSchulform *f = empfohleneSchulform(ACode);
    const QString label = f ? QString() : schulformLabel(ACode);
    const QString schule = f ? QString::fromUtf16(f->nachBesuch)
                             : !label.isEmpty() ? QStringLiteral("der Schulform ") + label
                                                : QStringLiteral("eines/einer ") + QString(20, QLatin1Char('_'));
    return QStringLiteral("Die Klassenkonferenz schlägt den Besuch ") + schule +
           QStringLiteral("\r\n bzw. eines entsprechenden Bildungsangebots vor. *");
}

QString OrtDatumZeile(const QString &ort, const QString &datum)
{
    const QString linie = QStringLiteral("__________");
    // Trimming serves only the test for blank input; a value that is set goes in unchanged. An
    // empty town with "28.05.2027" gives "__________, den 28.05.2027".
    return (ort.trimmed().isEmpty() ? linie : ort) + QStringLiteral(", den ") + (datum.trimmed().isEmpty() ? linie : datum);
}

QString GermanDayName(const QDate &date)
{
    // Qt numbers weekdays from 1 for Monday in both calls. An invalid date has day 0, for which
    // the name is empty.
    return QLocale(QLocale::German, QLocale::Germany).dayName(date.dayOfWeek(), QLocale::LongFormat);
}

QString GermanMonthName(int month)
{
    return QLocale(QLocale::German, QLocale::Germany).monthName(month, QLocale::LongFormat);
}

namespace {

struct WPFieldName {
    QString name;
    QString scope;  // empty: the field has none
};

// Answers the fields of the scope "laufbahnempfehlung". An unknown name gives nullopt and leaves
// the field alone, whereas a known one with no value gives an empty text and clears it.
std::optional<QString> laufbahnempfehlung(const QString &name)
{
    // Both records are required up front, so even the date fields, which read only the school,
    // stay unchanged while no pupil is loaded.
    if (!gSchueler || !gSchule)
        return std::nullopt;
    const TZLSchueler &s = *gSchueler;
    const TZLSchule &schule = *gSchule;
    if (name == QLatin1String("HJ_SF"))
        return RecommendedSchoolForm(s.SchulempfehlungTR);
    if (name == QLatin1String("EW_SF"))
        return RecommendedSchoolForm(s.SchulempfehlungEW);
    if (name == QLatin1String("EM_SF"))
        return RecommendedSchoolForm(s.Schulempfehlung);
    if (name == QLatin1String("HJ_ADatum"))
        return schule.SLEDatumHJAusgabe;
    if (name == QLatin1String("HJ_RDatum"))
        return schule.SLEDatumHJRueckgabe;
    if (name == QLatin1String("EM_ADatum"))
        return schule.SLEDatumEMAusgabe;
    // The school record keeps one return date for the recommendation and the registration.
    if (name == QLatin1String("EM_RDatum") || name == QLatin1String("AS_RDatum"))
        return schule.SLEDatumASRueckgabe;
    if (name == QLatin1String("AS_ADatum"))
        return schule.SLEDatumASAusgabe;
    if (name == QLatin1String("AS_AMDatum"))
        return schule.SLEDatumASAnmeldung;
    if (name == QLatin1String("Standardschule"))
        return RecommendedSchoolName(s.Schulempfehlung);
    if (name == QLatin1String("EM_T2"))
        return RecommendationSentence(s.Schulempfehlung);
    if (name == QLatin1String("EM_AOrtDatum"))
        return OrtDatumZeile(schule.ort, schule.SLEDatumEMAusgabe);
    return std::nullopt;
}

} // namespace

// Record scopes are tried first, then the plain date names. When the record of a scope is not
// loaded, currentText is returned, which WPMergeFields treats as no change.
std::optional<QString> WPMergeFieldText(const QString &fieldName, const QString &currentText)
{
    // A field with this bare name is left alone before any scope is looked at.
    if (fieldName == QLatin1String("Feld"))
        return std::nullopt;
    const TZLFieldName n = SplitFieldName(fieldName);
    const WPFieldName f{n.Data, n.Scope};
    const QString lf = QStringLiteral("\n");
    try {
        if (f.scope == QLatin1String("schule"))
            return gSchule ? gSchule->GetFieldText(f.name, currentText, lf) : currentText;
        if (f.scope == QLatin1String("schueler"))
            return gSchueler ? gSchueler->GetFieldText(f.name, currentText, lf) : currentText;
        if (f.scope == QLatin1String("brief"))
            return gBrief ? gBrief->GetFieldText(f.name, currentText) : currentText;
        if (f.scope == QLatin1String("zeugnis"))
            return gZeugnis ? gZeugnis->GetFieldText(f.name, currentText, lf) : currentText;
        if (f.scope == QLatin1String("laufbahnempfehlung"))
            return laufbahnempfehlung(f.name);
        // These names are compared with the whole field name, so they apply only when written
        // without a scope. The date comes from os::Clock, not from QDate directly.
        const QDate today = os::Clock::today();
        if (fieldName == QLatin1String("Datum"))
            return today.toString(QStringLiteral("dd.MM.yyyy"));
        if (fieldName == QLatin1String("Jahr"))
            return today.toString(QStringLiteral("yyyy"));
        if (fieldName == QLatin1String("Monat"))
            return GermanMonthName(today.month());
        if (fieldName == QLatin1String("Tag"))
            return GermanDayName(today);
    } catch (...) {
        // An exception while looking up a value empties this one field and lets the merge go on
        // with the next.
        return QString();
    }
    return std::nullopt;
}

int WPMergeFields(wp::Document &doc)
{
    return wp::merge(doc, [](const wp::Range &field) -> std::optional<QString> {
        const QString current = field.plainText();
        std::optional<QString> text = WPMergeFieldText(field.name, current);
        // Passing nullopt for an equal text spares the field a rewrite that could cost it its
        // formatting.
        if (!text || *text == current)
            return std::nullopt;
        // Texts such as the recommendation sentence contain "\r\n"; the document receives a single
        // "\n" per line break.
        text->replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text;
    });
}

namespace {

// The plain text of every field, by name (the first field of a name).
QHash<QString, QString> fieldTexts(const wp::Document &doc)
{
    QHash<QString, QString> texts;
    for (const wp::Range &r : wp::fields(doc))
        if (!texts.contains(r.name))
            texts.insert(r.name, r.plainText());
    return texts;
}

} // namespace

// The order of steps matters: note new written texts, restore, fill, then record the result.
// Example: a field written as "Klasse" is filled with "5a". On the next call "5a" equals FMerged,
// so it is not taken as written; restore brings back "Klasse", and a pupil without a value leaves
// "Klasse" standing instead of "5a".
int WPWrittenFields::merge(wp::Document &doc, const Merge &fill)
{
    // A field still showing what the last merge put there holds a pupil's value;
    // any other text (a new letter, a field the user typed in) is as written.
    const QHash<QString, QString> now = fieldTexts(doc);
    // On the first call FMerged is empty, so the text of every field is noted as written.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!FMerged.contains(it.key()) || FMerged.value(it.key()) != it.value())
            FWritten.insert(it.key(), it.value());
    restore(doc);
    // Only the fields changed by fill are counted, not those reset by restore.
    const int n = fill(doc);
    // Read back from the document rather than taken from fill, so the next comparison uses the
    // text exactly as the document returns it.
    FMerged = fieldTexts(doc);
    return n;
}

// Changes neither table, so it can be applied to a copy while the merged letter stays as it is.
void WPWrittenFields::restore(wp::Document &doc) const
{
    wp::merge(doc, [this](const wp::Range &field) -> std::optional<QString> {
        const QString text = field.plainText();
        const auto merged = FMerged.constFind(field.name);
        // A field that is unknown or was edited since the last merge keeps its text, so typing is
        // not overwritten.
        if (merged == FMerged.constEnd() || *merged != text)
            return std::nullopt;
        const auto written = FWritten.constFind(field.name);
        // Skips fields with no written text on record, and those where the merge left the written
        // text in place.
        if (written == FWritten.constEnd() || *written == text)
            return std::nullopt;
        return *written;
    });
}
