#pragma once
// What the programs that test the data-exchange file share: the report card and
// grade rows of a school, a class written to a file, and what a read wrote.

#include "records/PupilsDB.h"
#include "support/SchoolDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

namespace datenaustausch {

using kvtest::PupilsDB;
using kvtest::SchoolDatabase;

// The wait window of a read is gone once the read ends, stopped or not.
bool warteFensterOffen();

// The report card's field suffix.
extern const QString kZ;

SchoolDatabase::Where where();

QByteArray karte(const QString &note = QString());

QString feld(const QByteArray &daten, const QString &name);

int zeugnis(PupilsDB &s, int sid, const QString &name, const QString &vorname, const QByteArray &daten,
            bool gesperrt = false);

void note(PupilsDB &s, int sid, const char *kz, const char *n);

db::Params geb(int y, int m, int d);

void halbjahr();

int zahl(db::Connection &c, const QString &sql, const db::Params &p = {});

// An exchange file (password "k") with pupils "Kim <name>" of class 3a, born on
// consecutive days, each given his grades by noten.
bool klasseMitNoten(const QString &pfad, std::initializer_list<const char *> namen,
                    const std::function<void(PupilsDB &, int)> &noten);

bool dreiMitNoten(const QString &pfad);

// What tells which rows of the grade collection were written: on the server each
// row's version, in a file the engine's count of the rows it changed.
QHash<QString, qint64> schreibstand(db::Connection &c);

// The rows written between two states.
int geschrieben(const QHash<QString, qint64> &vorher, const QHash<QString, qint64> &nachher);

bool enthaelt(const QStringList &log, const QString &teil);

// Every row leaves the presenter as it found it.
class AustauschTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
};

} // namespace datenaustausch
