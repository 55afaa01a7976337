#pragma once
// Grades and text assessments that subject teachers made elsewhere: read from
// their files into the staging table "ZLS_Import_Notensammlung", then taken
// over into the grade collection or straight into the report cards.
// Each read is one transaction on the staging file: a damaged file stages
// nothing, a stop keeps what was read up to then.

#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLSchuelerImport.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/db/Fwd.h"

extern const QString NotenImportTabelle; // "ZLS_Import_Notensammlung"
QList<TStagingSpalte> NotenImportSpalten();
std::unique_ptr<TImportStaging> NeueNotenImportStaging();

class TNotenLeser : public TImportLeser {
public:
    explicit TNotenLeser(TImportStaging &staging);

    // The password of an encrypted grade archive; CancelPassword when cancelled.
    std::function<QString(const QString &datei)> ArchivKennwort;
    // Text files in the fixed layout (one line per pupil) instead of by header.
    bool FormatB = false;

    // Runs the reader the file's extension selects; an unknown extension reads
    // nothing and says so.
    TLeseErgebnis Lesen(const QString &datei);

    TLeseErgebnis ReadGradesSQLite(const QString &datei);
    TLeseErgebnis ReadGradeBookGrades(const QString &datei);
    TLeseErgebnis ReadGradesXML(const QString &datei);
    TLeseErgebnis ReadGradesTextA(const QString &datei);
    TLeseErgebnis ReadGradesTextB(const QString &datei);
    TLeseErgebnis ReadGradesXLS(const QString &datei);
    TLeseErgebnis ReadGradesKVNX(const QString &datei);
    TLeseErgebnis ReadGradesDBF(const QString &datei);

private:
    TLeseErgebnis sqlite(const QString &datei, bool notenbuch);
    // Stages the row when it passes the acceptance rule; false when not staged.
    bool aufnehmen(const db::Params &zeile);
};

// Taking staged grade rows over. Each row is one transaction on the school
// database; a row that fails keeps its mark, and the reason is in Protokoll.
class TNotenUebernahme {
public:
    TNotenUebernahme(db::Connection &schule, TImportStaging &staging);

    // Append a text to the one present instead of replacing it.
    bool TextAnhaengen = false;
    // A text module's text by its code ("AV2"); nullopt when there is none.
    std::function<std::optional<QString>(const QString &code)> Textbaustein;

    // The staged row into the grade collection of its pupil. A file of grades
    // never creates a pupil: a row whose pupil is not certain is refused, and
    // so is a row of a locked pupil.
    bool TakeOverRowIntoNotensammlung(qint64 stagingID);
    // The staged row into the pupil's report card of that half-year; locked
    // cards are left alone, averages follow the grades written.
    bool TakeOverRowIntoZeugnis(qint64 stagingID);

    // One line per row not taken over, with the reason; and notes ("Hinweis")
    // on rows taken over: a text already there, and, once per pupil, a pupil
    // found by the ID or GUID his file left with under another name here.
    QStringList Protokoll;

private:
    struct Eintrag;
    bool fehler(const QSqlRecord &zeile, const QString &grund);
    // A database failure of the row, in the program's words; one after which the run
    // cannot go on (a lost connection, a full disk) stops it.
    bool fehler(const QSqlRecord &zeile, const db::Error &e, const QString &vorne);
    // After such a stop: the row is counted as not reached.
    bool nichtErreicht();
    // The staging row to take over; none (empty) when the run has stopped or the row is gone.
    QSqlRecord zuUebernehmen(qint64 stagingID);
    void erledigt(qint64 stagingID);
    // The row's pupil: first by the GUID and the ID the file left this school
    // with, then by name and birth date (TSchuelerZuordnung).
    TSchuelerTreffer schueler(const Eintrag &e);
    void textSchonDa(const QSqlRecord &zeile, const QString &alt, const QString &neu);
    db::Connection &FSchule;
    TImportStaging &FStaging;
    std::unique_ptr<TSchuelerZuordnung> FZuordnung;
    QSet<int> FUmbenannt; // pupils whose other name is noted
    bool FLaufEnde = false;
    int FNichtErreicht = 0;
};
