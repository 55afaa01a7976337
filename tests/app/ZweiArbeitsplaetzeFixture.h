#pragma once
// Two machines on one school: every window and job that loads a record and
// writes it back, run while the other machine changes another field, the same
// field, locks the pupil, promotes him or deletes him. Nothing the other machine
// saved is lost without a word, and no lock is passed. Both engines, with a
// second connection to the same school database as the other machine.
//
// The rows are run by several test programs, one per area, so that they run
// side by side; this is what they share: the school of a row, the roads of the
// record windows and what the other machine does on them.

#include "records/PupilsDB.h"
#include "support/ZweiterArbeitsplatz.h"

#include <QByteArray>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

class TfrmNotensammlung;

namespace zweiarbeitsplaetze {

using kvtest::PupilsDB;

template <typename T = QLineEdit> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// A card with a name, a German grade, the missed days ("x") and the remarks field.
QByteArray karte(const QString &bemerkung);
// A field of a card's document; "<fehlt>" where the card has no such field.
QString feld(const QByteArray &daten, const QString &name);
QString bemerkung(const QByteArray &daten);

// The school of a row: class 3a with Anna (her card of 2024/2025, first half)
// and Ben, a group, the subject German and a text module.
struct Schule {
    PupilsDB s;
    int anna = 0, ben = 0, gruppe = 0, fach = 0, baustein = 0, zAnna = 0;
    explicit Schule(kvtest::SchoolDatabase::Where where);
    void anlegen();
    QVariant wert(const QString &tabelle, const QString &spalte, int id);
};

// A road: a window that loaded a record, the column the teacher changes there,
// its value as loaded, what the teacher types and what the other machine saves in it.
struct Weg {
    QString tabelle;
    QString spalte;
    QString geladen, getippt, anderswo;
};

Weg wegDaten(const QString &weg);

// What the other machine does; false when its engine kept it waiting for the first machine.
bool andererArbeitsplatz(db::Connection &b, const QString &weg, const QString &fall, Schule &x);

// The grade-collection window on German (a grade subject) with Anna's row chosen,
// as a teacher opens it; false when German is not offered.
bool NotensammlungDeutsch(TfrmNotensammlung &w, Schule &x);

// Another field, the same field, a lock, a promotion, a deletion.
extern const QStringList kFaelle;

// Each program's tests: what a row leaves behind in the program's globals is cleared after it.
class ZweiArbeitsplaetzeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
};

} // namespace zweiarbeitsplaetze

// A row of the table: its road and case, its school on the row's engine (x, the
// first machine's connection a) and the other machine's connection b.
#define ZWEI_ARBEITSPLAETZE_ZEILE()                                     \
    KV_ZWEI_ARBEITSPLAETZE_ZEILE(weg);                                  \
    zweiarbeitsplaetze::Schule x(KV_ZWEI_ARBEITSPLAETZE_WO);            \
    db::Connection &a = x.s.db();                                       \
    std::unique_ptr<db::Connection> b = kvtest::zweiterArbeitsplatz(a)
