/*
 * Translates between codes and labels of the selection lists. A source set by SetAuswahlQuelle
 * answers first and alone; otherwise the settings store is asked, provided a database is open.
 */
#include "records/ZLAuswahl.h"

#include "core/Data.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"

namespace {
const ZLAuswahlQuelle *s_quelle = nullptr;

// The settings store answers only while a school database is open.
bool einstellungenOffen()
{
    return gOptions && gProg && gProg->DBOpen && dmData && dmData->Connection();
}
} // namespace

void SetAuswahlQuelle(const ZLAuswahlQuelle *quelle)
{
    // Only the pointer is kept, so the source must outlive its use here; passing null returns to
    // the settings store.
    s_quelle = quelle;
}

const ZLAuswahlQuelle *AuswahlQuelle()
{
    return s_quelle;
}

QString GetBezeichnungFromName(const QString &liste, const QString &code)
{
    if (s_quelle)
        return s_quelle->bezeichnung(liste, code);
    // With no database open the code itself serves as label, whereas the reverse lookup gives an
    // empty string.
    return einstellungenOffen() ? gOptions->GetBezeichnungFromName(liste, code) : code;
}

QString GetNameFromBezeichnung(const QString &liste, const QString &bezeichnung)
{
    if (s_quelle)
        return s_quelle->nameFromBezeichnung(liste, bezeichnung);
    if (!einstellungenOffen())
        return {};
    // The store gives the label back when no code has it.
    const QString code = gOptions->GetNameFromBezeichnung(liste, bezeichnung);
    return code == bezeichnung ? QString() : code;
}

QStringList AuswahlCodes(const QString &liste)
{
    if (s_quelle)
        return s_quelle->codes(liste);
    QStringList codes;
    if (einstellungenOffen())
        gOptions->AuswahldatenSetStringsKZ(codes, liste, QStringLiteral("<Kein Leerstring>"));
    return codes;
}
