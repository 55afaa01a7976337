#pragma once
// A school database for the pupil-window tests, opened through the data module,
// with small helpers to put rows in and count them.

#include "platform/db/Connection.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"

#include <QTest>

namespace kvtest {

class PupilsDB {
public:
    PupilsDB()
    {
        if (!m_school.isOpen())
            qFatal("school database not opened");
    }
    db::Connection &db() { return m_school.db(); }
    const CaseFolder &folder() const { return m_school.caseFolder(); }

    // Inserts a pupil; extra columns by name. Returns the ID.
    int pupil(const QString &name, const QString &vorname, const QString &klasse, db::Params extra = {})
    {
        extra.insert(QStringLiteral("Name"), name);
        extra.insert(QStringLiteral("Vorname"), vorname);
        extra.insert(QStringLiteral("Klasse"), klasse);
        QStringList cols = extra.keys();
        QStringList params;
        for (const QString &c : cols)
            params << QLatin1Char(':') + c;
        return int(db().insert(
            QStringLiteral("INSERT INTO Schueler (%1) VALUES (%2)").arg(cols.join(u','), params.join(u',')),
            extra));
    }
    QVariant value(const QString &sql, const db::Params &p = {}) { return db().scalar(sql, p); }
    int count(const QString &table, const QString &where = QString(), const db::Params &p = {})
    {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                    p)
            .toInt();
    }

private:
    SchoolDatabase m_school;
};

} // namespace kvtest
