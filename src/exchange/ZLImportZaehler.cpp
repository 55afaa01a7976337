/*
 * Builds the closing summary of an import from its counters: pupil lines on request, report-card
 * lines in either case, locked and failed ones above zero, CR between the lines and none at the
 * end.
 */
#include "exchange/ZLImportZaehler.h"

QString TImportZaehler::ZaehlerText(bool mitSchuelern) const
{
    QString s = mitSchuelern ? QStringLiteral("Schüler eingefügt: %1\rSchüler aktualisiert: %2\r")
                                   .arg(AnzInsertSchueler)
                                   .arg(AnzEditSchueler)
                             : QString();
    s += QStringLiteral("Zeugnisse eingefügt: %1\rZeugnisse aktualisiert: %2").arg(AnzInsertZeugnis).arg(AnzEditZeugnis);
    if (AnzGesperrt > 0)
        s += QStringLiteral("\rGesperrte Zeugnisse (nicht ersetzt): %1").arg(AnzGesperrt);
    if (AnzFehler > 0)
        s += QStringLiteral("\rNicht eingelesen (Fehler): %1").arg(AnzFehler);
    return s;
}
