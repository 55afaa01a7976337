#pragma once
// The whole school through the exchange file, as the benchmarks write and read it:
// every table part, all report cards.

#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLDatenaustauschImport.h"

#include <QString>

namespace bench {

// Writes the whole school on `c` into `file`; false when it failed. `logLines`: the log's lines.
inline bool writeExchangeFile(db::Connection &c, const QString &file, const QString &password, int *logLines = nullptr)
{
    TDatenaustauschExport ex(c);
    ex.FKlasse = QStringLiteral("<Alle>");
    ex.Teile.Schuelerdaten = ex.Teile.Zeugnisse = ex.Teile.Vorzeugnisse = true;
    ex.Teile.Einzelnoten = ex.Teile.EinzelnotenNotensammlung = true;
    ex.Teile.Fehlzeiten = ex.Teile.Dokumente = ex.Teile.Schuldaten = ex.Teile.Textbausteine = true;
    const bool ok = ex.WriteExchangeFile(file, password);
    if (logLines)
        *logLines = int(ex.Protokoll.size());
    return ok;
}

// Reads the whole exchange file into the school on `c`, every part, pupils updated;
// false when it failed. `taken`: the rows the read took.
inline bool readExchangeFile(db::Connection &c, const QString &file, const QString &password, int *taken = nullptr)
{
    auto f = AustauschDateiOeffnen(file, password);
    TDatenaustauschImport im(c, *f);
    im.Optionen.Schuelerdaten = true;
    im.Optionen.SchuelerModus = 1;
    im.Optionen.Zeugnisse = im.Optionen.Vorzeugnisse = true;
    im.Optionen.Einzelnoten = im.Optionen.Fehlzeiten = im.Optionen.Dokumente = true;
    const bool ok = im.Einlesen(file);
    if (taken)
        *taken = im.Uebernommen();
    return ok;
}

}  // namespace bench
