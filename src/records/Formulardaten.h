#pragma once
// The name/value list of a report card's "zeugnis" fields and every average
// grade and grade count computed from it. Averages are exact fractions,
// formatted by gZeugnisnoten.

#include "records/ZLBruch.h"
#include "records/ZLNotenskala.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/wp/Fwd.h"

namespace wp {
struct NativeOutline;
} // namespace wp

struct TFormularDatenfeld {
    QString Name;
    QString Data;
};

class TFormularDaten {
public:
    std::vector<TFormularDatenfeld> Items;
    // The card's scale (SkalaDerKarte): how every average reads its grades.
    TSkala Skala = TSkala::Noten;

    void Clear()
    {
        Items.clear();
        Skala = TSkala::Noten;
    }
    void Assign(const TFormularDaten &other)
    {
        Items = other.Items;
        Skala = other.Skala;
    }
    int AddData(const QString &aName, const QString &aData);
    int UpdateData(const QString &aName, const QString &aData);
    QString GetData(const QString &aName) const;
    // Grade of the first entry of that name; -1 when missing or not a grade.
    int GetDataInt(const QString &aName) const;

    QString GetDurchschnittsnoteStr(const QString &fachtyp, bool aInWorten) const;
    QString GetDurchschnittsnotePFWPFStr() const;  // D1
    QString GetDurchschnittsnoteDeMaENStr() const; // D2
    QString GetDurchschnittsnoteD3Str(bool aInWorten) const;
    QString GetDurchschnittsnoteD4Str(bool aInWorten) const;
    QString GetDurchschnittsnoteDeMaSUStr() const;   // DGS1
    QString GetDurchschnittsnoteDeMaFSSUStr() const; // DGS2
    QString GetDurchschnittsnote2De2MaSUStr() const; // DGS3
    int GetNoteLFZeitrichtwert(const QString &aNotenfeld) const;
    // Learning-field average times the factor; 0 without learning-field grades.
    double GetDurchschnittsnoteLF(int aWichtung) const;
    // Empty without learning-field grades.
    QString GetDurchschnittsnoteLFStr(int aWichtung, bool aInWorten) const;
    QString GetDurchschnittsnoteDXStr(const QString &aNoteDXFaecher, bool aInWorten) const;
    QString GetDurchschnittsnoteFaecherlisteStr(const QString &aFaecherliste, bool aInWorten) const;
    int GetNoteAnzahl(int aNote) const;
    QString GetDNotenAuswahlStr(const QString &aDNotenAuswahlStr, const QString &aTrennZeichen) const;

    // The exact values behind the texts (nullopt: nothing to average).
    std::optional<ZLBruch> DurchschnittLF(int aWichtung) const;
    std::optional<ZLBruch> DurchschnittListe(const QString &liste, QChar trenner) const;

    // Behaviour marks, learning fields and special grade fields stay out of the list rules.
    static bool Ausgelassen(const QString &name);
    // How this card's grades read: all points, or grades 1 to 6 (points converted).
    TNotenleser Notenleser() const { return TNotenleser(Skala); }

    // The average fields that FormularDNotenSetzen writes, in order, with their values.
    std::vector<TFormularDatenfeld> DNotenFelder() const;

private:
    struct Regel;
    std::optional<ZLBruch> durchschnitt(const Regel &regel) const;
    QString format(const std::optional<ZLBruch> &wert, bool inWorten) const;
};

// Reads the "zeugnis" grade, text, subject, course and hours fields of a report
// card (also in the older "zeugnis.Name" form) and gives the display text of the
// selected averages (three blanks between them), its grades read on the card's
// scale. Does nothing and gives an empty text when the user setting
// DNotenImFormular is off or the document is empty.
void FormularDNotenText(const wp::Document &doc, TSkala skala, const QString &auswahl, QString &text);
// The same, and writes every average field the document holds.
void FormularDNotenSetzen(wp::Document &doc, TSkala skala, const QString &auswahl, QString &text);
// Unnamed check-box tables ("TBL") are named "AKTB_Nr0", "AKTB_Nr1", ... first.
// One entry per check-box table ("AKTB_..."): the states of its check boxes, one line each.
bool AnkreuzTabellenLesen(wp::Document &doc, TFormularDaten &liste);
// The same from a stored card's outline, whose "TBL" tables are counted alike.
void AnkreuzTabellenLesen(const wp::NativeOutline &karte, TFormularDaten &liste);
// Sets the check boxes of the document's check-box tables from such entries.
bool AnkreuzTabellenSchreiben(wp::Document &doc, const TFormularDaten &liste);
