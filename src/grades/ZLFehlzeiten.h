#pragma once
// Absence rows: reading the counts typed into the entry dialog, storing a row,
// the nine absence fields of a report card, and the sums of the overview.

#include "core/DataRecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "platform/db/Fwd.h"
#include "platform/wp/Fwd.h"

// A count as typed: "" is 0; digits with "," or "." as decimal mark whatever the
// locale ("1,5", "1.5", ",5", "2."). Anything else (group separators, signs,
// letters, a second mark) is no count.
std::optional<double> FehlzeitZahl(const QString &text);

// One absence row. The six counts in table order: FTG_E, FTG_UE, FST_E, FST_UE, VSP_E, VSP_UE.
struct TFehlzeitEintrag {
    int SchuelerID = 0;
    QDate Datum;
    std::array<double, 6> Werte{};
    QString GrundKZ; // one character or empty ("unknown")
    QString Grund;
};
// Inserts the row while its pupil exists and is not locked (read again with his
// row held); otherwise nothing is inserted and the result says why. db::Error passes through.
TSchuelerStand FehlzeitEinfuegen(db::Connection &c, const TFehlzeitEintrag &e);

// The nine absence fields of a report card (name, value) in the order they are written.
QList<std::pair<QString, QString>> FehlzeitenFelder(const TFehlzeiten &f);
// Writes every one of the nine fields the document holds; the number of fields
// names found (0: the document has none and is left as it was).
int FehlzeitenInDokument(wp::Document &doc, const TFehlzeiten &f);

// Half to the even neighbour, as every absence sum is shown.
int FehlzeitRunden(double value);

// --- overview: sums of the absence rows of a date range
struct TFehlzeitenZeile {
    int SchuelerID = 0;   // class view only
    QString Klasse;       // school view only
    QString Name, Vorname;
    std::array<double, 6> Summen{};
};
struct TFehlzeitenUebersicht {
    QList<TFehlzeitenZeile> Zeilen;
    std::array<double, 6> Summen{}; // of the rows shown, so the totals always match them
};
// Without a class: one row per class of the pupils with rows in the range. With a
// class: one row per pupil of that class with rows in the range, ordered by sex
// first when nachGeschlecht. Both days of the range count. db::Error passes through.
TFehlzeitenUebersicht FehlzeitenUebersicht(db::Connection &c, const QString &klasse, const QDate &von,
                                          const QDate &bis, bool nachGeschlecht);
// A sum cell: the rounded sum, empty for 0.
QString FehlzeitZelle(double summe);
// A total label: total + " (" + excused + "/" + unexcused + ")", or "-/-" when both round to nothing.
QString FehlzeitSummeText(double entschuldigt, double unentschuldigt);
