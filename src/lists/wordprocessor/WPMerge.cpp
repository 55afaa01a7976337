#include "lists/wordprocessor/WPMerge.h"

#include "lists/wordprocessor/zlBrief.h"
#include "platform/os/Clock.h"
#include "platform/wp/Fields.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"

#include <QDate>
#include <QLocale>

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

QString RecommendationSentence(const QString &ACode)
{
    QString schule;
    if (ACode == QLatin1String("HS"))
        schule = QStringLiteral("der Hauptschule");
    else if (ACode == QLatin1String("RS"))
        schule = QStringLiteral("der Realschule");
    else if (ACode == QLatin1String("GY"))
        schule = QStringLiteral("des Gymnasiums");
    else if (ACode == QLatin1String("GE") || ACode == QLatin1String("GES") || ACode == QLatin1String("IGS"))
        schule = QStringLiteral("der Gesamtschule");
    else if (ACode == QLatin1String("OS") || ACode == QLatin1String("OBS"))
        schule = QStringLiteral("der Oberschule");
    else if (ACode == QStringLiteral("FÖ") || ACode == QStringLiteral("FÖS"))
        schule = QStringLiteral("der Förderschule");
    else
        schule = QStringLiteral("eines/einer ") + QString(20, QLatin1Char('_'));
    return QStringLiteral("Die Klassenkonferenz schlägt den Besuch ") + schule +
           QStringLiteral("\r\n bzw. eines entsprechenden Bildungsangebots vor. *");
}

QString GermanDayName(const QDate &date)
{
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

std::optional<QString> laufbahnempfehlung(const QString &name)
{
    if (!gSchueler || !gSchule)
        return std::nullopt;
    const TZLSchueler &s = *gSchueler;
    const TZLSchule &schule = *gSchule;
    if (name == QLatin1String("HJ_SF"))
        return SchulformBezeichnung(s.SchulempfehlungTR);
    if (name == QLatin1String("EW_SF"))
        return SchulformBezeichnung(s.SchulempfehlungEW);
    if (name == QLatin1String("EM_SF"))
        return SchulformBezeichnung(s.Schulempfehlung);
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
        return schule.ort + QStringLiteral(", den ") + schule.SLEDatumEMAusgabe;
    return std::nullopt;
}

} // namespace

std::optional<QString> WPMergeFieldText(const QString &fieldName, const QString &currentText)
{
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
        return QString();
    }
    return std::nullopt;
}

int WPMergeFields(wp::Document &doc)
{
    return wp::merge(doc, [](const wp::Range &field) -> std::optional<QString> {
        const QString current = field.plainText();
        std::optional<QString> text = WPMergeFieldText(field.name, current);
        if (!text || *text == current)
            return std::nullopt;
        text->replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text;
    });
}
