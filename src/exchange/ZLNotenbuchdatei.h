#pragma once
// The grade-book file (".zlsnb"): an encrypted SQLite file that carries pupils,
// the subject list, text modules and settings from the school office to a
// subject teacher's grade-book app, which fills its grade table and hands the
// file back. Written only here, always anew and always complete: under a
// temporary name, put in place after the last step has been committed.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "platform/db/Fwd.h"

// The seven tables of the file.
namespace notenbuch {
inline const QString Schueler = QStringLiteral("Schueler");
inline const QString Notensammlung = QStringLiteral("Notensammlung");
inline const QString Textbausteine = QStringLiteral("Textbausteine");
inline const QString Formulare = QStringLiteral("Formulare");
inline const QString Faecher = QStringLiteral("Faecher");
inline const QString Einstellungen = QStringLiteral("Einstellungen");
inline const QString Dokumente = QStringLiteral("Dokumente");
// The file's extension, without the dot.
inline const QString Endung = QStringLiteral("zlsnb");
} // namespace notenbuch

// The seven table names in the order the script creates them.
QStringList NotenbuchTabellen();
// The built-in script "SQL_SQLite_NB_CreateTables" that creates tables and indexes.
QString NotenbuchScript();

// Opens the file (created when missing) encrypted with the password and runs the
// table script on it. Throws db::Error; an empty password is refused, so a
// grade-book file is never written in the clear.
std::unique_ptr<db::Connection> CreateGradeBookFile(const QString &fileName, const QString &kennwort);

// Opens a grade-book file read-only with the password. Throws db::Error when the
// password does not fit or the file holds triggers, views or virtual tables
// (other plain tables, such as the grade-book app's own, are allowed).
std::unique_ptr<db::Connection> OpenGradeBookFile(const QString &fileName, const QString &kennwort);

// Appends the rows of the selection (from its current position to its end) to
// the file's table: each column of the table takes the selection's column of the
// same name (without regard to case; the first such column, so in a join the
// table named first wins); missing and NULL values stay empty. A row whose ID
// the table already holds is dropped. Returns the rows stored; throws db::Error.
int CopyTableRows(db::Rows &auswahl, db::Connection &datei, const QString &tabelle);

// One step of writing a file: its title is what a failure is reported under.
struct TNotenbuchSchritt {
    QString Titel;
    std::function<void(db::Connection &datei)> Ausfuehren;
};

// How writing ended. On failure: the instruction to show (the step's title, or
// "Fehler beim Anlegen der Datei" with the file name) and the error's own text.
struct TNotenbuchErgebnis {
    bool Ok = false;
    QString Anweisung;
    QString Text;
};

// Writes a file: creates it under a temporary name with the tables, runs the
// steps in their order inside one transaction and, when all of them succeeded,
// commits and puts the file in place of the target (an older file of that name
// is replaced only then). A failing step rolls everything back: no file is left.
TNotenbuchErgebnis NotenbuchdateiSchreiben(const QString &ziel, const QString &kennwort,
                                           const QList<TNotenbuchSchritt> &schritte);

// The steps both writers share, in the file's order: pupils and their documents
// by the given selections (statements and bound values), then the entries step
// when given (titled "Fehler beim Export der Zeugniseinträge"), the whole
// subject list, all text modules and the settings outside the categories
// "PROGRAMM", "DATEI" and "PROTOKOLL".
struct TNotenbuchAuswahl {
    QString SchuelerSQL;
    QString DokumenteSQL;
    QVariantMap Werte;
};
QList<TNotenbuchSchritt> NotenbuchSchritte(db::Connection &schule, const TNotenbuchAuswahl &auswahl,
                                           const std::function<void(db::Connection &datei)> &eintraege = {});

// The distinct non-empty values of a pupil column of the open school database
// (classes, school forms, levels), sorted; none when they cannot be read.
QStringList SchuelerSpaltenWerte(const QString &spalte);
