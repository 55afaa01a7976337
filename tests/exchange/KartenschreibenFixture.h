#pragma once
// What the programs that test the writers of a report card against a second machine
// share: a class of three pupils with their cards, what the other machine does to a
// card, the runs over the ticked cards, and the windows a writer is reached through.

#include "exchange/ZLImportStaging.h"
#include "records/PupilsDB.h"
#include "reportcards/fZeugnisdaten.h"
#include "reportcards/fZeugnisseAendern.h"
#include "platform/wp/Editor.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace kartenschreiben {

using kvtest::PupilsDB;
using kvtest::SchoolDatabase;

// The text the other machine saves into a card.
extern const QString kTextB;

QByteArray karte(const QString &bemerkung = QString());

QString feld(const QByteArray &daten, const char *name);

// A class 3a of three pupils (Anna, Ben, Cem), each with a card of the first
// half-year 2024/2025.
struct Schule {
    PupilsDB s;
    int anna = 0, ben = 0, cem = 0;
    int zAnna = 0, zBen = 0, zCem = 0;
    explicit Schule(SchoolDatabase::Where where);
    int karteAnlegen(int sid, const QString &name, const QString &vorname);
    QByteArray daten(int zid);
};

// What the other machine does: saves a text into Anna's card, locks Anna, or locks her card.
bool andererArbeitsplatz(db::Connection &b, const QString &fall, const Schule &x);

// The runs over the ticked cards of a class: the date of issue into every card,
// or every card moved into the second half-year (where Anna already has one).
struct StapelLauf {
    std::unique_ptr<TfrmZeugnisStapel> fenster;
    std::function<QList<TStapelErgebnis>()> ausfuehren;
};

StapelLauf stapelLauf(const QString &weg, db::Connection &a);

// The header dialog of Anna's card as the card window opens it (the card as it
// read it), its target half-year chosen: the second of the same year.
std::unique_ptr<TfrmZeugnisdaten> kopfdialog(db::Connection &a, wp::Editor &editor, int anna, int zid,
                                             const QByteArray &gelesen);

// The main window with Anna's card current in its card list, the command that
// gives it to another pupil answered with that pupil's ID; what it said.
void zuordnen(Schule &x, int zid, int sid);

// Whether a card took the run's change: its date of issue, or its move.
bool stapelGeschrieben(db::Connection &c, const QString &weg, int zid);

// What the other machine does to a card: saves a text into it ("text", also
// "zielGeaendert"), locks its pupil ("schueler"), deletes it ("loeschen") or locks
// it. False when its engine kept it waiting for the first machine.
bool andererArbeitsplatzKarte(db::Connection &b, const QString &fall, int zid, int sid);

QByteArray kartenDaten(db::Connection &b, int zid);

// The row of a card in the pupil window's card list; -1 when it is not listed.
int zeugnisZeile(QWidget &fenster, int zid);

void antwortSpeichern(const char *button);

// The class's grade file as staged for taking over: a grade in German of the first
// half-year 2024/2025 for Anna, Ben and Cem, in that order; the rows' IDs.
QList<qint64> notenZeilen(TImportStaging &st, const QString &note);

// Every row leaves the read and write hooks, the presenter and the read-only flag as it found them.
class KartenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
};

} // namespace kartenschreiben
