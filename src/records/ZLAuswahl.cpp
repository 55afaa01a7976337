#include "records/ZLAuswahl.h"

namespace {
const ZLAuswahlQuelle *s_quelle = nullptr;
}

void SetAuswahlQuelle(const ZLAuswahlQuelle *quelle)
{
    s_quelle = quelle;
}

const ZLAuswahlQuelle *AuswahlQuelle()
{
    return s_quelle;
}

QString GetBezeichnungFromName(const QString &liste, const QString &code)
{
    return s_quelle ? s_quelle->bezeichnung(liste, code) : code;
}

QString GetNameFromBezeichnung(const QString &liste, const QString &bezeichnung)
{
    return s_quelle ? s_quelle->nameFromBezeichnung(liste, bezeichnung) : QString();
}

QStringList AuswahlCodes(const QString &liste)
{
    return s_quelle ? s_quelle->codes(liste) : QStringList();
}
