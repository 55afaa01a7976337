#pragma once
// Pupil master data written into files for another installation or another
// program: the pupil exchange file (SQLite, encrypted when it is a ".zlsdat"),
// a dBase IV table, the program's pupil XML, a semicolon text and a
// spreadsheet. Every writer takes the same pupils (the IDs it is given),
// writes under a temporary name and puts the file in place only when it is
// complete, so a failed or cancelled export leaves an older file untouched.

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/Fwd.h"

namespace formats {
struct DbfField;
}
struct TAustauschTabelle;

enum class TSchuelerExportFormat { Keins, Austausch, DBase, XML, Text, Excel };

// The writer a file name asks for, by its extension without regard to case:
// ".zlsdat", ".db", ".sqlite", ".db3", ".dbf", ".xml", ".txt", ".csv", ".xls", ".xlsx".
TSchuelerExportFormat SchuelerExportFormat(const QString &datei);
// The file that is written: a spreadsheet named ".xls" is written as ".xlsx".
QString SchuelerExportZiel(const QString &datei);
// A ".zlsdat" file leaves the school and is always encrypted.
bool SchuelerExportMitKennwort(const QString &datei);

struct TSchuelerExportErgebnis {
    bool Ok = false;          // the file is in place
    bool Abgebrochen = false; // stopped by the user: nothing written
    int Geschrieben = 0;      // pupils in the file
    QStringList Fehlzeilen;   // pupils left out ("Name, Vorname"), with the reason
    QStringList Ersetzt;      // pupils ("Name, Vorname") with letters the file's code page lacks: "?" in the file
    QStringList Bereinigt;    // pupils ("Name, Vorname") whose quotes, semicolons or line breaks the text file left out
    QString Fehler;           // why no file was written (plain text)
    QString Datei;            // the file written
};

class TSchuelerExport {
public:
    // The pupils by record ID, in the order given.
    TSchuelerExport(db::Connection &schule, const QList<int> &ids);

    // Called before each pupil with the pupils done and the pupil's name; true stops.
    std::function<bool(int fertig, const QString &schueler)> Fortschritt;
    // Program name and version for the XML file.
    QString Programm;
    QString Version;

    // Runs the writer the file's extension asks for; the password only for the
    // exchange file (a ".zlsdat" needs one).
    TSchuelerExportErgebnis Schreiben(const QString &datei, const QString &kennwort = QString());

    TSchuelerExportErgebnis SchreibeAustauschdatei(const QString &datei, const QString &kennwort);
    TSchuelerExportErgebnis SchreibeDBF(const QString &datei);
    TSchuelerExportErgebnis SchreibeXML(const QString &datei);
    TSchuelerExportErgebnis SchreibeText(const QString &datei);
    TSchuelerExportErgebnis SchreibeExcel(const QString &datei);

    // The layouts, fixed because other programs read them.
    static const TAustauschTabelle &AustauschLayout();
    static QString AustauschCreateSQL();
    static QStringList AustauschKopierSpalten();
    static QList<formats::DbfField> DBFFelder();
    static QStringList TextSpalten();
    static QStringList ExcelKopf();

private:
    // The pupils' rows in the order of the IDs, or by name and first name.
    QList<QSqlRecord> laden(bool nachName);
    bool abbrechen(int fertig, const QSqlRecord &zeile);

    db::Connection &FSchule;
    QList<int> FIDs;
};
