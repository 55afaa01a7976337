#pragma once
// A pupil's school-career recommendation: the four school-type decisions with
// their dates and schools, the talk with the parents, the written justification,
// the class-wide entry of year and dates, and the grades of every report card
// laid out for the recommendation conference.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>

#include "core/DataRecords.h"
#include "platform/db/Fwd.h"
#include "records/ZLNotenskala.h"
#include "records/ZLSchuelerDB.h"
#include "platform/ui/Fwd.h"

// The recommendation columns of one pupil row.
struct TSLEDaten {
    QString Schuljahr;                 // SchulempfehlungSJ
    QString TR;                        // trend conference
    QDate TRDatum;
    QString EW;                        // parents' wish
    QDate EWDatum;
    QString EWSchule;
    QString EM;                        // the recommendation (column Schulempfehlung)
    QDate EMDatum;
    QString EMSchule;
    QString AM;                        // transfer: code, leaving date and school
    QDate AMDatum;
    QString AMSchule;
    QDate EGDatum;                     // talk with the parents
    QTime EGZeit;
    bool operator==(const TSLEDaten &) const = default;
};

// The choices of the four decision boxes, "--" first.
const QStringList &SLECodesTR();
const QStringList &SLECodesEW();
const QStringList &SLECodesEM();
const QStringList &SLECodesAM();
// What a code means, for the boxes' hints ("HS" -> "Hauptschule").
QString SLECodeBedeutung(const QString &code, bool trend);

// "1999/2000" up to the school year that begins in the year after jahr.
QStringList SLESchuljahre(int jahr);

// Reading and writing with bound values; db::Error passes through. roh: the
// columns as read, for the guarded write.
TSLEDaten SLEDatenLesen(db::Connection &c, int sid, db::Params *roh = nullptr);
// Writes what changed from geladen to neu, over the values as read (roh), while
// the pupil is not locked and another machine has not saved those columns
// meanwhile (SatzSchreiben); the result says why not.
TSatzErgebnis SLEDatenSchreiben(db::Connection &c, int sid, const db::Params &roh, const TSLEDaten &geladen,
                                const TSLEDaten &neu);
// The justification as stored (UTF-8 plain text; older rows may hold RTF or a document).
QByteArray SLEBerichtLesen(db::Connection &c, int sid);
// Written over geladen, the justification as read, guarded the same way.
TSatzErgebnis SLEBerichtSchreiben(db::Connection &c, int sid, const QByteArray &geladen, const QString &text);
QByteArray SLEBildLesen(db::Connection &c, int sid);

// The pupils the class-wide entry changes, as they stand before the question:
// the class, or every pupil for "<alle>" in any letter case.
QList<TSchuelerVorher> SLEKlasseLesen(db::Connection &c, const QString &klasse);
// Writes the year into each of them, and each date that is valid; an invalid
// date leaves its column alone. A pupil locked, deleted or changed in one of
// those columns by another machine since the read is left alone and named.
TSchuelerLauf SLEKlasseEintragen(db::Connection &c, const QList<TSchuelerVorher> &schueler, const QString &schuljahr,
                                 const QDate &datumTR, const QDate &datumSE, const QDate &datumEG);

// A template name from the settings is a bare file name: no folder, no "..".
bool SLEFormularnameGueltig(const QString &name);

// The text a short code typed before "#" stands for: "v", "n" and "vn" the
// pupil's names, else a text module (codes may be joined by "+"), else the label
// of the first selection list that knows the code. Empty when nothing is found.
QString SLEKurzcodeText(const QString &wort);

// The grades page: one row per report card of the pupil, oldest first, the
// fixed subject columns, seven averages and a row of column means.
class TSLEZensuren {
public:
    static constexpr int IDSpalte = 0;
    static constexpr int HalbjahrSpalte = 1;
    static constexpr int KlasseSpalte = 2;
    static constexpr int ErsteFachSpalte = 3;
    static const QStringList Spalten;       // the 16 column keys
    static const QStringList Durchschnitte; // "D", "(D1)", ... "DGS3"
    static QString Mittelzeile() { return QStringLiteral("Gesamtdurchschnitt"); }

    enum class Art { Note, Fach, Fehlzeit, Verhalten, Durchschnitt, Keine };

    explicit TSLEZensuren(ui::StringGridModel *grid) : FGrid(grid) {}

    // Reads the pupil's report cards into the grid; a card that cannot be read
    // shows empty cells. False (with the reason) when the cards cannot be listed.
    bool Laden(db::Connection &c, int sid, int avsvStufenFormat, QString *fehler = nullptr);

    int Anzahl() const { return FAnzahl; }
    bool IstKartenzeile(int row) const { return row >= 1 && row <= FAnzahl; }
    bool IstMittelzeile(int row) const { return FAnzahl > 0 && row == FAnzahl + 1; }
    int ZeugnisID(int row) const;
    Art SpaltenArt(int col) const;
    int ErsteDurchschnittsSpalte() const { return ErsteFachSpalte + int(Spalten.size()); }

    // The scale of the row's card.
    TSkala Skala(int row) const { return FSkalen.value(row, TSkala::Noten); }

private:
    ui::StringGridModel *FGrid;
    int FAnzahl = 0;
    QHash<int, TSkala> FSkalen; // per card row
};
