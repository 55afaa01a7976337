#pragma once
// Grade-collection rows and report-card documents: which row goes into which
// field, and which fields of a document are read back as rows.

#include "grades/ZLNotensammlung.h"

#include <QList>
#include <QString>
#include <functional>

#include "platform/wp/Fwd.h"

// The absence codes whose count goes into the field code + "@zeugnis".
bool IstFehlzeitenKZ(const QString &fachKZ);

// A text module's text by its code, filled for the card's pupil; nullopt when
// there is no module of that code.
using TTextbausteinQuelle = std::function<std::optional<QString>(const QString &code)>;

// Writes the rows into the document, in their order (a later row of a code
// overwrites an earlier one):
// - "AKTB_..." sets the check-box table of that name from the comma text;
// - an absence code writes its count (also an empty one) into code + "@zeugnis";
// - "KZ-AV"/"KZ-SV" put the module "AV"/"SV" + grade digit into the conduct
//   text; a grade without such a module leaves the text as it is;
// - any other code writes its non-empty grade, course, text and subject name
//   into "Note_"/"Kurs_"/"Text_"/"Fach_" + code + "@zeugnis" and its remark
//   into the bookmark "A_" + code.
// Fields the template lacks are passed over. Returns the rows that changed something.
int NotensammlungInDokument(wp::Document &doc, const QList<TNotensammlungZeile> &zeilen,
                            const TTextbausteinQuelle &textbaustein);

// The report-card fields an entry's values go to ("Note_DE@zeugnis, Text_DE@zeugnis";
// a check-box table's name, an absence code's field), for messages.
QString NotensammlungFeldname(const TNotensammlungZeile &z);

// One subject's values read from a report card.
struct TZeugnisEintrag {
    QString FachKZ;
    TNotensammlungWerte Werte;
};

// The entries a report card holds, in the order of its field names:
// "Text_K@..." gives K's text, "Note_K@..." K's grade with its course, subject
// name and remark bookmark, "FTG"/"FTGE"/"FTGUE@zeugnis" the days absent, and
// every "AKTB_" check-box table its states. Only non-empty values are set; an
// entry is given only when its grade or text is not empty.
QList<TZeugnisEintrag> ZeugnisEintraegeLesen(const wp::Document &doc);
