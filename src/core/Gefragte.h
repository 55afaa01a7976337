#pragma once
// Deleting or clearing what a question counted: the one way every deletion of rows
// that meet a condition goes (a pupil's cascade aside).

#include "core/DataRecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/ui/WidgetsFwd.h"

// The question reads the IDs (GefragteLesen), the act takes them
// (GefragteLoeschen): in the caller's transaction it deletes, or with setzen ("Spalte = :W, ..." with its values in werte)
// sets, only those that still meet the condition they were read by, 500 to a
// statement; on the server a row another machine holds is judged again as that machine
// committed it. The result names, through benennen, the rows it left: those another
// machine moved out of the condition (deletions only) and those that meet it now but
// were not read. Throws db::Error.
QList<int> GefragteLesen(db::Connection &c, const QString &tabelle, const TSQLCondition &bedingung);
using TGefragteBenennen = std::function<QStringList(db::Connection &, const QList<int> &)>;
TSchuelerLoeschung GefragteLoeschen(db::Connection &c, const QString &tabelle, const TSQLCondition &bedingung,
                                    const QList<int> &gefragt, const TGefragteBenennen &benennen,
                                    const std::function<void(int done, int total)> &progress = {},
                                    const QString &setzen = QString(), const db::Params &werte = db::Params());
// "1 Zeugnis", "3 Zeugnisse".
QString AnzahlText(int n, const char *einzahl, const char *mehrzahl);
// The count with its verb: "Gelöscht wird 1 Zeugnis", "Gelöscht werden 3 Zeugnisse".
QString GeloeschtWerden(int n, const char *einzahl, const char *mehrzahl);
// The pupils a question counts, each by name and class (SchuelerMitKlasse), as HTML:
// the first 30, then how many more.
QString GefragteSchuelerNamen(db::Connection &c, const QList<int> &ids);
// Rows no user tells apart by name, named by their number: "1 Eintrag.", "3 Einträge.".
TGefragteBenennen GefragteAlsAnzahl(const char *einzahl, const char *mehrzahl);
// The window's side of such a deletion: lesen reads the IDs, fragen asks with the
// count ("Gelöscht werden 3 Textbausteine.") and says whether the user confirmed,
// loeschen deletes those IDs. What another machine changed meanwhile is said in a box
// berichtTitel, with the number deleted; a failure is said (a lost connection through
// the one handler) as fehlerTitel, "Es wurde nichts gelöscht.". The number deleted;
// -1 when not confirmed or failed.
struct TGezaehltLoeschen {
    const char *einzahl;  // "Textbaustein"
    const char *mehrzahl; // "Textbausteine"
    QString fehlerTitel;
    QString berichtTitel;
};
int GezaehltLoeschen(QWidget *owner, const TGezaehltLoeschen &art, const std::function<QList<int>()> &lesen,
                     const std::function<bool(const QString &anzahl)> &fragen,
                     const std::function<TSchuelerLoeschung(const QList<int> &)> &loeschen);
// Whole days of a date or timestamp column: from the start of von up to (not including) the day after bis.
TSQLCondition TageCondition(const QString &spalte, const QDate &von, const QDate &bis);
