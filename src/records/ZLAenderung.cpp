#include "records/ZLAenderung.h"

#include "app/ZLProg.h"
#include "records/ZLSchule.h"

bool ZLNotReadOnly()
{
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return false;
    }
    return true;
}

bool ZLMayChange()
{
    return ZLNotReadOnly() && (!gProg || gProg->CheckPWAdmin());
}

QString ZLGruppenwort()
{
    if (gSchule && !gSchule->Gruppenbezeichnung.isEmpty())
        return gSchule->Gruppenbezeichnung;
    return QStringLiteral("Klasse");
}
