#pragma once
// The pupil search text turned into a condition on table Schueler. The user's
// text never enters the SQL: every value is a bound parameter.

#include <QString>
#include <QVariantMap>

struct TSuchfilterSQL {
    QString sql;        // condition lines joined by "\n"; empty for an empty search text
    QVariantMap params; // ":sf1" ... -> value
    bool isEmpty() const { return sql.isEmpty(); }
};

// whereWord: "" gives a bare first line, "WHERE" a WHERE line, anything else no
// first line (the caller has its own). Keywords ("Ort: Berlin") count only with
// a colon, so a plain name that contains a keyword is still a name search.
// Text comparisons are case-sensitive on both engines.
TSuchfilterSQL SchuelerSuchfilterSQL(const QString &searchText, const QString &whereWord);
