#pragma once
// The grades a school's report cards know. A grade is stored in the grade
// collection, and handed from it to a card, only when the scale knows it, so a
// grade corrected by typing after the old one ("43") never reaches a card:
// - a subject's grade: 1 to 6, with "+" or "-", and a suffix the grade table
//   appends ("*", "**", "*)", "**)", "(1)", "(2)"); a decimal grade 1,0 to 6,0;
//   dashes ("---": no lessons); a code of the school's grade abbreviations (NKZ);
// - the conduct codes "KZ-AV" and "KZ-SV": a letter A to F or a digit 1 to 6;
// - the absence codes: a count of whole days or lessons;
// - a check-box table ("AKTB_..."): its state is no grade;
// - no grade (an empty text) always.

#include <QString>
#include <QStringList>

#include "platform/db/Error.h"
#include "platform/db/Fwd.h"

class TNotenskala {
public:
    explicit TNotenskala(QStringList kuerzel = {});
    // The scale of the school in that database: its grade abbreviations.
    static TNotenskala derSchule(db::Connection &c);

    bool kennt(const QString &fachKZ, const QString &note) const;
    // What the scale allows for that code, in words for a message.
    QString erlaubt(const QString &fachKZ) const;

private:
    QStringList FKuerzel; // in small letters
};

// A grade the scale does not know, refused before anything is written: the text
// names the grade, the subject, the pupil and the half-year. A db::Error, so every
// writer that reports a failed row reports this one the same way.
class TNoteUnbekannt : public db::Error {
public:
    explicit TNoteUnbekannt(const QString &text) : db::Error(db::ErrorCode::General, text) {}
};

// The subject code of a card's grade field, by its data name: "Note_DE" -> "DE",
// an absence count "FTGE" -> "FTGE"; empty for every other field.
QString NotenfeldFach(const QString &datenName);

// The pupil as a refused grade's message names him: "Albers, Anna".
QString NotenSchueler(db::Connection &c, int sid);

// The message for a refused grade; schueler is the pupil's name as shown ("Albers, Anna").
QString NoteUnbekanntText(const TNotenskala &skala, const QString &note, const QString &fachKZ,
                          const QString &schueler, int sj, int hj);
