#pragma once
// The bulk deletions of the deletion centre. Each runs in one transaction
// together with its line in the deletion log, throws db::Error and changes
// nothing when a statement fails, and says how many rows it removed or changed.
// What a question counts is read beforehand by the functions next to each deletion.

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

// "1 Zeugnis", "3 Zeugnisse".
QString LoeschAnzahl(int n, const char *einzahl, const char *mehrzahl);

// Each question below reads the IDs of what it counts, and its deletion takes them
// (gefragt): in one transaction with its log line it deletes or clears only those
// that still meet the condition they were read by, 500 to a statement, and says in
// the result what it left (as SchuelerLoeschungGeblieben words it): cards by pupil
// and class, grade and absence rows by their number, pupils by name and class.
// Left are the rows another machine moved out of the question meanwhile and those
// it added after the question; progress goes by rows.
using TLoeschFortschritt = std::function<void(int done, int total)>;

// --- report cards and the grade collection
// The current report card; 0 when it is gone already.
int LoeschenZeugnis(db::Connection &c, int zid, const QString &schuelerName);
// The report cards of a school year and half-year: of a class, "<M>" the marked
// ones, "<Alle>" all of them.
QList<int> ZeugnisseDerKlasse(db::Connection &c, const QString &schuljahr, int halbjahr, const QString &klasse);
TSchuelerLoeschung LoeschenZeugnisseKlasse(db::Connection &c, const QString &schuljahr, int halbjahr,
                                           const QString &klasse, const QList<int> &gefragt,
                                           const TLoeschFortschritt &progress = {});
// The grade collection of a year (SJ) and half-year: one subject, or all for an empty code.
QList<int> NotensammlungEintraege(db::Connection &c, int sj, int hj, const QString &fachKZ);
TSchuelerLoeschung LoeschenNotensammlung(db::Connection &c, int sj, int hj, const QString &fachKZ,
                                         const QList<int> &gefragt, const TLoeschFortschritt &progress = {});
// The subjects of a half-year's grade collection, as a teacher reads them: each
// code with the subject list's name for it, else the name the entries carry, and
// the code itself only where neither is known; ordered by that name.
struct TNotensammlungFach {
    QString kz;
    QString name;
};
QList<TNotensammlungFach> NotensammlungFaecher(db::Connection &c, int sj, int hj);
// Every card of a pupil, of all school years.
QList<int> ZeugnisseDesSchuelers(db::Connection &c, int sid);
TSchuelerLoeschung LoeschenZeugnisseSchueler(db::Connection &c, int sid, const QString &schuelerName,
                                             const QList<int> &gefragt, const TLoeschFortschritt &progress = {});
// The whole grade collection, every half-year.
QList<int> NotensammlungAlleEintraege(db::Connection &c);
TSchuelerLoeschung LoeschenNotensammlungAlle(db::Connection &c, const QList<int> &gefragt,
                                             const TLoeschFortschritt &progress = {});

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

// --- columns of all pupils: the pupils that have a value in any of them; a pupil who
// got one only after the question keeps it
QList<int> SchuelerMitFaecherzuordnungen(db::Connection &c);
TSchuelerLoeschung LoeschenFaecherzuordnungen(db::Connection &c, const QList<int> &gefragt,
                                              const TLoeschFortschritt &progress = {});
QList<int> SchuelerMitNVMarkierung(db::Connection &c);
TSchuelerLoeschung LoeschenNVMarkierungen(db::Connection &c, const QList<int> &gefragt,
                                          const TLoeschFortschritt &progress = {});
QList<int> SchuelerMitErziehungsberechtigten(db::Connection &c);
TSchuelerLoeschung LoeschenErziehungsberechtigte(db::Connection &c, const QList<int> &gefragt,
                                                 const TLoeschFortschritt &progress = {});

// --- date ranges, both days included whole
QList<int> FehlzeitenImZeitraum(db::Connection &c, const QDate &von, const QDate &bis);
TSchuelerLoeschung LoeschenFehlzeitenZeitraum(db::Connection &c, const QDate &von, const QDate &bis,
                                              const QList<int> &gefragt, const TLoeschFortschritt &progress = {});

// --- everything: pupils, report cards, grade collection, documents, absences, group memberships
struct TAlleDatenAnzahl {
    int Schueler = 0, Zeugnisse = 0, Notensammlung = 0, Dokumente = 0, Fehlzeiten = 0;
};
TAlleDatenAnzahl ZaehlenAlleDaten(db::Connection &c);
TAlleDatenAnzahl LoeschenAlleDaten(db::Connection &c);

// The documents of a date range, counted and removed through the document store,
// which its own unit installs: Lesen reads the IDs the question counts, Loeschen
// deletes those (as the deletions above). Unset: the command stays disabled.
struct TDokumenteZeitraum {
    std::function<QList<int>(const QDate &von, const QDate &bis)> Lesen;
    std::function<TSchuelerLoeschung(const QDate &von, const QDate &bis, const QList<int> &gefragt)> Loeschen;
    explicit operator bool() const { return Lesen && Loeschen; }
};
TDokumenteZeitraum &DokumenteZeitraumLoeschen();
