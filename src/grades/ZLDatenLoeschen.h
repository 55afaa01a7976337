#pragma once
// The bulk deletions of the deletion centre. Each runs in one transaction
// together with its line in the deletion log, throws db::Error and changes
// nothing when a statement fails, and returns how many rows it removed or
// changed. The counting functions say beforehand what a deletion would change.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/DataRecords.h"
#include "platform/db/Fwd.h"

inline const QString LoeschAlle = QStringLiteral("<Alle>");
inline const QString LoeschAlleFaecher = QStringLiteral("<Alle Fächer>");

// --- the deletion log: category "PROTOKOLL" of table Einstellungen
// Writes one line; the key is the time to the second, with " #2", " #3" ... when
// that second already has a line, so no line is ever replaced. Returns the key.
QString LoeschProtokoll(db::Connection &c, const QString &text, const QDateTime &zeit = QDateTime::currentDateTime());

// --- report cards and the grade collection
// The current report card; 0 when it is gone already.
int LoeschenZeugnis(db::Connection &c, int zid, const QString &schuelerName);
// The report cards of a school year and half-year: of a class, "<M>" the marked
// ones, "<Alle>" all of them.
int ZaehlenZeugnisseKlasse(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse);
int LoeschenZeugnisseKlasse(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse);
// The grade collection of a year (SJ) and half-year: one subject, or all for an empty code.
int ZaehlenNotensammlung(db::Connection &c, int sj, int hj, const QString &fachKZ);
int LoeschenNotensammlung(db::Connection &c, int sj, int hj, const QString &fachKZ);
QStringList NotensammlungFaecher(db::Connection &c, int sj, int hj);
int ZaehlenZeugnisseSchueler(db::Connection &c, int sid);
int LoeschenZeugnisseSchueler(db::Connection &c, int sid, const QString &schuelerName);
int ZaehlenNotensammlungAlle(db::Connection &c);
int LoeschenNotensammlungAlle(db::Connection &c);

// --- pupils (each with report cards, absences, documents and group memberships);
// a locked pupil is not deleted (his lock is read again at deletion time) and is
// named in gesperrt as "Vorname Name (Klasse)".
int LoeschenSchueler(db::Connection &c, int sid, const QString &schuelerName, QStringList *gesperrt = nullptr);
// The leavers (class "<AB>") of leaving year jahr or earlier, all for jahr <= 0;
// a leaver without a leaving date counts as earlier than any year.
QList<int> Abgaenger(db::Connection &c, int jahr);
// "Vorname Name" of the leavers without a leaving date.
QStringList AbgaengerOhneDatum(db::Connection &c);
// The pupils of a class ("" = without class), or "<M>" the marked ones.
QList<int> SchuelerDerKlasse(db::Connection &c, const QString &klasse);
// Delete the pupils their question counted (gefragt, as Abgaenger or SchuelerDerKlasse
// read them), each only while he still is a leaver of that year or of the class,
// marked, and not locked; the pupils left are named (SchuelerLoeschenFreie).
TSchuelerLoeschung LoeschenAbgaenger(db::Connection &c, int jahr, const QString &auswahlText, const QList<int> &gefragt,
                                     const std::function<void(int done, int total)> &progress = {});
TSchuelerLoeschung LoeschenSchuelerKlasse(db::Connection &c, const QString &klasse, const QList<int> &gefragt,
                                          const std::function<void(int done, int total)> &progress = {});

// --- columns of all pupils; the count is the number of pupils that had a value
int ZaehlenFaecherzuordnungen(db::Connection &c);
int LoeschenFaecherzuordnungen(db::Connection &c);
int ZaehlenNVMarkierungen(db::Connection &c);
int LoeschenNVMarkierungen(db::Connection &c);
int ZaehlenErziehungsberechtigte(db::Connection &c);
int LoeschenErziehungsberechtigte(db::Connection &c);

// --- date ranges, both days included whole
int ZaehlenFehlzeitenZeitraum(db::Connection &c, const QDate &von, const QDate &bis);
int LoeschenFehlzeitenZeitraum(db::Connection &c, const QDate &von, const QDate &bis);

// --- everything: pupils, report cards, grade collection, documents, absences, group memberships
struct TAlleDatenAnzahl {
    int Schueler = 0, Zeugnisse = 0, Notensammlung = 0, Dokumente = 0, Fehlzeiten = 0;
};
TAlleDatenAnzahl ZaehlenAlleDaten(db::Connection &c);
TAlleDatenAnzahl LoeschenAlleDaten(db::Connection &c);

// The documents of a date range, removed through the document store, which its
// own unit installs. Unset: the command stays disabled. Returns the number deleted.
using TDokumenteZeitraumLoeschen = std::function<int(const QDate &von, const QDate &bis)>;
TDokumenteZeitraumLoeschen &DokumenteZeitraumLoeschen();
