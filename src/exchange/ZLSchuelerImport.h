#pragma once
// Reading pupils from other programs' files into the staging table
// "ZLS_Import_Schuelerdaten", and taking staged rows over into the pupil table.
// Each read is one transaction on the staging file: a damaged file stages
// nothing, a stop keeps what was read up to then.

#include "core/DataRecords.h"
#include "exchange/ZLImportStaging.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <memory>

class QSqlRecord;

#include "platform/db/Fwd.h"

extern const QString SchuelerImportTabelle; // "ZLS_Import_Schuelerdaten"
QList<TStagingSpalte> SchuelerImportSpalten();
std::unique_ptr<TImportStaging> NeueSchuelerImportStaging();

class TSchuelerLeser : public TImportLeser {
public:
    explicit TSchuelerLeser(TImportStaging &staging);

    // The current school year ("2024/2025") for the school-administration XML.
    QString FSchuljahr;

    // Runs the reader the file's extension selects; an unknown extension is refused, saying so.
    TLeseErgebnis Lesen(const QString &datei);
    static bool ErweiterungBekannt(const QString &datei);

    TLeseErgebnis ReadSchuelerFromText(const QString &datei);
    TLeseErgebnis ReadSchuelerFromXLS(const QString &datei);
    TLeseErgebnis ReadSchuelerFromDBF(const QString &datei);
    TLeseErgebnis ReadSchuelerFromXML(const QString &datei);
    TLeseErgebnis ReadSchuelerFromSQLite(const QString &datei);
    // The rows of a query result, column by column as far as the names fit
    // (the school-administration database's built-in query).
    TLeseErgebnis ReadSchuelerFromQuery(db::Rows &q);

    // The cells of a text line: a tab separates like ";", double quotes are dropped.
    static QStringList CSVZellen(const QString &line);
    // The header place a column's value is read from (its cell trimmed, empty past
    // the line's end): the last alias the header holds decides; -1 when none is there.
    static int CSVSpalteByAlias(const QStringList &header, const QString &aliases);
};

// Writes one pupil in its own transaction: a new one (id < 0; returns the new
// ID) or the given columns of an existing one (returns id). Throws db::Error.
qint64 SchuelerZeileSchreiben(db::Connection &schule, const db::Params &werte, qint64 id);

// A pupil found here, written from outside: only the columns of neu that differ
// from the pupil as read (gelesen, his whole row), over those values, with the lock
// read again, in its own transaction (SatzSchreiben). Throws db::Error.
TSatzErgebnis SchuelerAenderungSchreiben(db::Connection &schule, int id, const QSqlRecord &gelesen, const db::Params &neu);

// Taking staged rows over into the pupil table. Only the exact key (name and
// first name without regard to case and Unicode form, birth date as a date)
// finds a pupil. Values the file leaves empty keep what the pupil has; a
// locked pupil is not changed.
class TSchuelerZuordnung;

class TSchuelerUebernahme {
public:
    // Geaendert, Geloescht: another machine changed or deleted the pupil after he was read.
    enum class Ergebnis { Uebernommen, Neu, SchonUebernommen, Unvollstaendig, Mehrdeutig, Gesperrt, Geaendert, Geloescht,
                          Fehler };
    TSchuelerUebernahme(db::Connection &schule, TImportStaging &staging);
    ~TSchuelerUebernahme();

    // One staging row: the pupil and the row's mark in one step each.
    Ergebnis MergeImportedSchueler(qint64 stagingID);
    // Lines for the user: rows not taken over and values kept.
    QStringList Protokoll;
    // Asked while another machine makes pupils before this run may make one;
    // false stops the wait and leaves the row as it is. Unset: waits.
    std::function<bool()> Weiter;
    // True once the run met a failure it cannot go on after (the server gone, the
    // disk full): every later row is left as it is and counted in the last line.
    bool LaufEnde() const { return FLaufEnde; }

    // Called once a pupil found here is read and before he is written, by this run and by the
    // quick-entry grid of pupils (tests put another machine there).
    static std::function<void(int sid)> &NachDemLesen();

private:
    db::Connection &FSchule;
    TImportStaging &FStaging;
    std::unique_ptr<TSchuelerZuordnung> FZuordnung; // the school's pupils, read once
    bool FLaufEnde = false;
    int FNichtErreicht = 0; // rows after the run's end
};
