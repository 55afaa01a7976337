#pragma once
// Pupil counts by category for the statistics window: the statement of each
// category, written once for both engines, and the table it gives.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/db/Fwd.h"

// The distinct non-empty classes of the pupil table, sorted; db::Error passes through.
QStringList SchuelerKlassen(db::Connection &c);

// The categories in the order the window offers them.
const QStringList &StatistikBereiche();

// The statement of a category for the whole school (grouped by school form, the
// class column empty) or separated by class. The leavers' class "<AB>" is left
// out; a pupil without class is counted. Empty for an unknown category.
QString StatistikSql(const db::Dialect &d, const QString &bereich, bool ganzeSchule);

struct TStatistikTabelle {
    QStringList Spalten;
    QList<QVariantList> Zeilen;
};
// Runs the category's statement; db::Error passes through.
TStatistikTabelle StatistikTabelle(db::Connection &c, const QString &bereich, bool ganzeSchule);
