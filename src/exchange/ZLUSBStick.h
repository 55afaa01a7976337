#pragma once
// The portable copy on a USB stick: the program with the files beside it, the
// help and template folders, "setup.ini" that marks the copy as portable, the
// program ini with the settings the copy needs, and a small school database
// with one class's pupils and report cards, encrypted as a whole with the
// stick password. And the way back: the stick's report cards read into the
// school database.

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/Fwd.h"

struct TUSBStickOptionen {
    QString Kennwort;              // the stick database's key, exactly as typed; required
    bool DatenCopy = true;         // pupils and report cards of the class
    bool AlleVorzeugnisse = false; // every report card of the class's pupils, not only the current year's
    bool Formularsammlung = false; // the report-card templates of the state and the document templates
    bool EigeneFormulare = true;   // the folder "Eigene Zeugnisformulare"
};

class TUSBStickExport {
public:
    explicit TUSBStickExport(db::Connection &schule);

    TUSBStickOptionen Optionen;
    // The running program file; the files beside it travel with it.
    QString ProgrammDatei;
    // What went wrong, one line each; empty after a run that worked.
    QStringList Fehler;
    // Shown while a class is written.
    std::function<void(const QString &)> OnSchritt;

    // The folder layout for one class in target; false (reasons in Fehler)
    // when any step failed. An existing "ZLS Klarventa 7" is never touched.
    bool CreateUSBStickProgram(const QString &target, const QString &klasse);
    // The stick database below the program folder; false on a failure.
    bool CopyUSBStickData(const QString &programmOrdner, const QString &klasse);

    // The stick database's folder below a program folder.
    static QString DatenbankOrdner(const QString &programmOrdner);

private:
    bool programmDateien(const QString &target, const QString &programmOrdner);
    bool iniDateien(const QString &programmOrdner);

    db::Connection &FSchule;
};

// The stick database folder for a chosen folder: the first existing one of
// chosen + "ZLS Klarventa 7/Daten/" + database name, chosen + "Daten/" +
// database name, chosen + database name, else the chosen folder itself.
QString USBStickDatenbankOrdner(const QString &gewaehlt, const QString &dbName);

// Opens the stick database in that folder read-only: the key given to it in
// this run, else the password asked through frage (nullopt-like empty list:
// cancelled). nullptr when there is no database or no key fits, or when the file
// holds a trigger, a view or a foreign table (then grund says so).
std::unique_ptr<db::Connection> USBStickOeffnen(const QString &ordner,
                                                const std::function<QStringList(int)> &frage,
                                                QString *grund = nullptr);

// The stick's report cards as rows for the report-card merge: "ZG_" + every
// column of the report card, the pupil's "ID" (SchuelerID), "Name", "Vorname",
// "Geburtsdatum", "Geschlecht", "Geburtsort", and where the stick has his row
// "Klasse", "Stufe" and "SNR", and the row key "ZG_Zeile".
QList<QSqlRecord> USBStickZeugnisse(db::Connection &stick);
