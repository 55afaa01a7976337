#pragma once
// What a grade field may hold. A grade field is free text: schools write grades
// 1 to 6, points 0 to 15, decimal grades, conduct letters, words ("sehr gut")
// and codes of their own. Only a plain slip is stopped: a value no German scale
// holds, as "52" typed into a field that held "5" or "2", or one the card's own
// scale (SkalaDerKarte) cannot hold, as "13" on a card of grades 1 to 6. The rule
// is the table in ZLNotenskala.cpp, read from the top, the first row that fits
// deciding:
//
// | value                                        | field          | scale  | result                     |
// |----------------------------------------------|----------------|--------|----------------------------|
// | empty                                        | every          | any    | kept                       |
// | anything                                     | check-box table| any    | kept (its state)           |
// | a code of the school ("NE", "TG")            | grade, conduct | any    | kept                       |
// | a count, half days "2,5", "---", "keine", "x"| absence        | any    | kept (not a grade)         |
// | a blank form's line "______"                 | any            | any    | kept                       |
// | anything else ("drei")                       | absence        | any    | refused: no count          |
// | 0, 1 to 6 with "+"/"-", a suffix ("2-", "3*")| grade, conduct | 1-6    | kept                       |
// | points 0 to 15 with a suffix ("12", "05*")   | grade          | points | kept                       |
// | 0 to 15 with "+"/"-" ("2-", "12")            | conduct        | points | kept                       |
// | decimal grade 1,0 to 6,0 ("2,5")             | grade, conduct | any    | kept                       |
// | dashes ("---": no lessons)                   | grade, conduct | any    | kept                       |
// | conduct letter A to F ("B")                  | conduct        | any    | kept                       |
// | digits of another script (full width)        | grade, conduct | any    | refused: not 0 to 9        |
// | a letter O among digits ("1O", "O5")         | grade, conduct | any    | refused: O for 0           |
// | a word or letter ("sehr gut", "ne", "B")     | grade, conduct | any    | kept                       |
// | a whole number above 15 ("52", "43-")        | grade, conduct | any    | refused: above 15          |
// | the same split by a blank or "/", or ended by | grade, conduct| any    | refused: above 15          |
// | a point or comma ("5 2", "5/2", "52.", "52,") |               |        |                            |
// | digits parted by a blank ("1 2", "1 0")      | grade, conduct | any    | refused: blank in a number |
// | 7 to 15, signed or ended by a point          | grade, conduct | 1-6    | refused: grades 1 to 6     |
// | ("13", "13-", "12."); "0" holds a place     |                |        |                            |
// | a number with "+"/"-" ("2-", "3+", "13-")    | grade          | points | refused: points, no tendency |
// | a decimal outside 1,0 to 6,0 ("6,5", "0,7")  | grade, conduct | any    | refused: outside 1,0-6,0   |
// | any other text ("2-3", "2+-", "1/2")         | grade, conduct | any    | kept                       |
//
// On a card whose scale is open (the school has not said it) a value either scale
// keeps is kept, and only a slip of every scale is refused.
//
// A value a card or the grade collection already stores is kept by the writers
// (they compare with what they read); on every road out of a card (print, PDF,
// preview, file) a slip stops that card.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/db/Error.h"
#include "platform/db/Fwd.h"

class QWidget;

// The scale a card is graded on. It is what the card states of itself, its school
// form and grade level, read here and nowhere else; never guessed from its values.
//
// | school form (code)                                    | level   | scale      |
// |-------------------------------------------------------|---------|------------|
// | "GYM SEK II", "IGS SEK II", "KGS GYM SEK II",         | any     | points     |
// | "Abend-GYM" (the upper secondary forms)               |         |            |
// | "GY", "GE", "IGS", "KGS", "KGS GY", "OBS", "OBS GY"   | 11 - 13 | points     |
// | (forms whose schools lead to the upper secondary),    |         |            |
// | and the family of an upper secondary form, whatever   |         |            |
// | its suffix ("GYM SEK I", "IGS SEK I", "KGS GYM")      |         |            |
// | the same forms                                        | other   | 1 to 6     |
// | any other form, or none                               | 11 - 13 | the school's word, else open |
// | any other form, or none                               | other   | 1 to 6     |
//
// Forms that differ only in their lower or upper secondary suffix are one family.
// Where the program cannot place a form and level (a vocational form at 11 to 13)
// the school says once which scale it writes there (SkalaSagen), kept in its
// database; until it has said the scale is open: a value either scale holds is
// kept, nothing counts in an average and every grade prints as typed.
enum class TSkala { Noten, Punkte, Offen };
// The program's own placement; nullopt for a form and level it cannot place.
std::optional<TSkala> SkalaDerSchulform(const QString &schulform, int stufe);
// The scale of a card of that form and level in the school of c: the program's
// placement, else what the school said, else open.
TSkala SkalaDerKarte(db::Connection &c, const QString &schulform, int stufe);
// The same in the open school (open without one).
TSkala SkalaDerKarte(const QString &schulform, int stufe);
// The sentence that says a form and level's scale is open; empty when it is not.
QString SkalaUngewiss(db::Connection &c, const QString &schulform, int stufe);
// What the school said of a form and level; nullopt when it has not said.
std::optional<TSkala> SkalaGesagt(db::Connection &c, const QString &schulform, int stufe);
// Keeps the school's word for a form and level in the open school's settings;
// false (and said) when it could not be stored.
bool SkalaSagen(const QString &schulform, int stufe, TSkala skala);
// Asks the school which scale it writes for that form and level and keeps the
// answer; true when it said one.
bool SkalaErfragen(QWidget *owner, const QString &schulform, int stufe);
// A form and level whose scale is open, as the places that show the doubt list them.
struct TOffeneSkala {
    QString Schulform;
    int Stufe = 0;
    QString Satz; // SkalaUngewiss
    bool operator==(const TOffeneSkala &o) const
    {
        return Stufe == o.Stufe && Schulform.compare(o.Schulform, Qt::CaseInsensitive) == 0;
    }
};
// The form of a family at a level: a lower secondary form carried into the level 11
// to 13 becomes its upper secondary form ("GYM SEK I" -> "GYM SEK II"); any other
// form stays. The promotion proposes it.
QString SchulformDerStufe(const QString &schulform, int stufe);
// The scale of a stored card; 1 to 6 for a card that is not found.
TSkala SkalaDerKarte(db::Connection &c, int zid);
// The scale a pupil's entry in the grade collection is graded on: that of his card
// of the half-year, else of his own form and level.
TSkala SkalaDerNotensammlung(db::Connection &c, int sid, int sj, int hj);


class TNotenskala {
public:
    explicit TNotenskala(QStringList kuerzel = {});
    // The scale of the school in that database: its grade abbreviations.
    static TNotenskala derSchule(db::Connection &c);

    // Whether the value may stand in the field of that code ("DE", "AV", "KZ-AV",
    // "FTGE", "AKTB_Nr0") of a card on that scale; false only for a slip.
    bool kennt(const QString &fachKZ, const QString &note, TSkala skala) const;
    // Why a value is refused, in German; empty when it is kept.
    QString grund(const QString &fachKZ, const QString &note, TSkala skala) const;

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

// The grade 1 to 6 a value is exactly ("2-", "3*", "4 (1)", "2a"); 0 for any other
// value ("1/2", "2/", "1/0", "2,5", "12", "05"), which prints as typed.
int EineNote(const QString &note);

// A grade as a list prints it: a whole number with its tendency, without the grade
// table's suffix ("2-*" -> "2-", "12*" -> "12"); any other value with digits whole
// ("1/0", "2,5", "2-3"); a word or code by its first two characters ("be"); a slip
// ("52", "5 2") whole and marked " (?)", since no card prints it.
QString ListenNote(const QString &fachKZ, const QString &note, TSkala skala);

// The pupil as a refused grade's message names him: "Albers, Anna".
QString NotenSchueler(db::Connection &c, int sid);

// The message for a refused grade; schueler is the pupil's name as shown ("Albers, Anna"),
// empty where the caller names the card itself (then without the half-year).
QString NoteUnbekanntText(const TNotenskala &skala, const QString &note, const QString &fachKZ,
                          const QString &schueler, int sj, int hj, TSkala kartenSkala);

// "0" on a card of grades 1 to 6 holds the place of no grade and shows empty; on a
// card of points it is the grade 0 and shows as one.
bool KeineNote(const QString &note, TSkala skala);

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
// is points and a grade ("2-", "2,5") counts nowhere; on a 1-6 card every value is a
// grade ("05" the grade 5) and a value the scale cannot hold ("13", and "0", which
// holds the place of no grade) counts nowhere.
class TNotenleser {
public:
    explicit TNotenleser(TSkala skala) : FPunkte(skala == TSkala::Punkte), FOffen(skala == TSkala::Offen) {}
    bool punkte() const { return FPunkte; }
    // The value on the card's scale (points 0-15, or a grade 1-6); nullopt for no grade.
    std::optional<int> wert(const QString &note) const;
    // The grade step 1 to 6 of the value (points through the table); 0 for no grade.
    int notenstufe(const QString &note) const;

private:
    bool FPunkte = false;
    bool FOffen = false; // a scale the school has not said: no value counts
};
