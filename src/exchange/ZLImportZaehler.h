#pragma once
// What an import of pupils and report cards did, counted; the import classes
// of report-card files and of old data files share it.

#include <QString>

struct TImportZaehler {
    int AnzInsertSchueler = 0;
    int AnzEditSchueler = 0;
    int AnzInsertZeugnis = 0;
    int AnzEditZeugnis = 0;
    int AnzGesperrt = 0;
    int AnzFehler = 0;

    // "Schüler eingefügt: n\rSchüler aktualisiert: n\rZeugnisse eingefügt: n\r
    // Zeugnisse aktualisiert: n" (the pupil lines only mitSchuelern), CR between
    // the lines; locked and failed ones when there are any.
    QString ZaehlerText(bool mitSchuelern = true) const;
};
