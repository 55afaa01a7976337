#pragma once
// What a grade field may hold. A grade field is free text: schools write grades
// 1 to 6, points 0 to 15, decimal grades, conduct letters, words ("sehr gut")
// and codes of their own. Only a plain slip is stopped, a value no German scale
// holds, as "52" typed into a field that held "5" or "2". The rule is the table
// in ZLNotenskala.cpp, read from the top, the first row that fits deciding:
//
// | value                                        | field                | result                     |
// |----------------------------------------------|----------------------|----------------------------|
// | empty                                        | every                | kept                       |
// | anything                                     | check-box table      | kept (its state)           |
// | a code of the school ("NE", "TG")            | grade, conduct       | kept                       |
// | a count, half days "2,5", "---", "keine", "x"| absence              | kept (not a grade)         |
// | a blank form's line "______"                 | any                  | kept                       |
// | anything else ("drei")                       | absence              | refused: no count          |
// | 1 to 6 with "+"/"-" and a suffix ("2-", "3*")| grade, conduct       | kept                       |
// | points 0 to 15 ("12", "05")                  | grade, conduct       | kept                       |
// | decimal grade 1,0 to 6,0 ("2,5")             | grade, conduct       | kept                       |
// | dashes ("---": no lessons)                   | grade, conduct       | kept                       |
// | conduct letter A to F ("B")                  | conduct              | kept                       |
// | digits of another script (full width)        | grade, conduct       | refused: not 0 to 9        |
// | a letter O among digits ("1O", "O5")         | grade, conduct       | refused: O for 0           |
// | a word or letter ("sehr gut", "ne", "B")     | grade, conduct       | kept                       |
// | a whole number above 15 ("52", "43-")        | grade, conduct       | refused: above 15          |
// | the same split by a blank or "/", or ended by | grade, conduct      | refused: above 15          |
// | a point or comma ("5 2", "5/2", "52.", "52,") |                     |                            |
// | a decimal outside 1,0 to 6,0 ("6,5", "0,7")  | grade, conduct       | refused: outside 1,0-6,0   |
// | any other text ("2-3", "2+-", "1/2")         | grade, conduct       | kept                       |
//
// A value a card or the grade collection already stores is kept by the writers
// (they compare with what they read); on every road out of a card (print, PDF,
// preview, file) a slip stops that card.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/db/Error.h"
#include "platform/db/Fwd.h"

class TNotenskala {
public:
    explicit TNotenskala(QStringList kuerzel = {});
    // The scale of the school in that database: its grade abbreviations.
    static TNotenskala derSchule(db::Connection &c);

    // Whether the value may stand in the field of that code ("DE", "AV", "KZ-AV",
    // "FTGE", "AKTB_Nr0"); false only for a slip.
    bool kennt(const QString &fachKZ, const QString &note) const;
    // Why a value is refused, in German; empty when it is kept.
    QString grund(const QString &fachKZ, const QString &note) const;

private:
    QStringList FKuerzel; // in small letters
};

// A grade refused before anything is written: the text names the grade, the
// subject, the pupil and the half-year. A db::Error, so every writer that reports
// a failed row reports this one the same way.
class TNoteUnbekannt : public db::Error {
public:
    explicit TNoteUnbekannt(const QString &text) : db::Error(db::ErrorCode::General, text) {}
};

// A count of days or lessons of 0 or more, half days ("2,5") too.
bool IstFehlzeitAnzahl(const QString &text);

// The subject code of a card's grade field, by its data name: "Note_DE" -> "DE",
// an absence count "FTGE" -> "FTGE"; empty for every other field.
QString NotenfeldFach(const QString &datenName);

// A value between two grades ("2-3", "1 - 2", "5+2"): its sign is no tendency.
bool IstZwischennote(const QString &note);

// A grade as a list prints it: its first two characters ("2-", "12"); a value between
// two grades whole; a slip ("52", "5 2") whole and marked " (?)", since no card
// prints it.
QString ListenNote(const QString &fachKZ, const QString &note);

// The pupil as a refused grade's message names him: "Albers, Anna".
QString NotenSchueler(db::Connection &c, int sid);

// The message for a refused grade; schueler is the pupil's name as shown ("Albers, Anna"),
// empty where the caller names the card itself (then without the half-year).
QString NoteUnbekanntText(const TNotenskala &skala, const QString &note, const QString &fachKZ,
                          const QString &schueler, int sj, int hj);

// The scale a card is graded on. It is what the card states of itself, its school
// form and grade level, read here and nowhere else; never guessed from its values.
//
// | school form (code)                                    | level   | scale      |
// |-------------------------------------------------------|---------|------------|
// | "GYM SEK II", "IGS SEK II", "KGS GYM SEK II",         | any     | points     |
// | "Abend-GYM" (the upper secondary forms)               |         |            |
// | "GY", "GE", "IGS", "KGS", "KGS GY", "OBS", "OBS GY"   | 11 - 13 | points     |
// | (forms whose schools lead to the upper secondary)     | other   | 1 to 6     |
// | any other form, or none                               | any     | 1 to 6     |
enum class TSkala { Noten, Punkte };
TSkala SkalaDerKarte(const QString &schulform, int stufe);
// The scale of a stored card; 1 to 6 for a card that is not found.
TSkala SkalaDerKarte(db::Connection &c, int zid);

// A grade read by its scale: a grade 1 to 6 ("2-", "2,5"), or points 0 to 15
// ("0", "12", "05"); a slip ("52", "5 2") is none. A plain "1" to "6" may be
// either; the card's scale decides (TNotenleser).
struct TNotenwert {
    enum Skala { Keine, Note, Punkte };
    Skala skala = Keine;
    int wert = 0;           // the grade, or the points
    bool eindeutig = false; // false for a plain "1" to "6"

    static TNotenwert lesen(const QString &note);
    // Points as a grade: 15-13 = 1, 12-10 = 2, 9-7 = 3, 6-4 = 4, 3-1 = 5, 0 = 6.
    static int PunkteAlsNote(int punkte);
    // The grade step 1 to 6 (points through the table, a plain "1" to "6" as a grade);
    // 0 for no grade.
    int notenstufe() const;
};

// How the grades of one card are read. On a points card every whole number 0 to 15
// is points and a grade ("2-", "2,5") counts nowhere; on a 1-6 card every value is
// a grade, a points value converted by the table.
class TNotenleser {
public:
    explicit TNotenleser(TSkala skala) : FPunkte(skala == TSkala::Punkte) {}
    bool punkte() const { return FPunkte; }
    // The value on the card's scale (points 0-15, or a grade 1-6); nullopt for no grade.
    std::optional<int> wert(const QString &note) const;
    // The grade step 1 to 6 of the value (points through the table); 0 for no grade.
    int notenstufe(const QString &note) const;

private:
    bool FPunkte = false;
};
