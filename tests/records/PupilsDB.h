#pragma once
// A school database for the pupil-window tests: the program's globals and the
// tables the windows use, in a plain SQLite file of the test's own folder.

#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "support/ProgramGlobals.h"
#include "support/TestApp.h"

#include <QFile>
#include <QTest>
#include <memory>

namespace kvtest {

class PupilsDB {
public:
    PupilsDB()
    {
        m_globals = std::make_unique<ProgramGlobals>();
        m_db = db::Connection::openPlainFile(m_folder.file(QStringLiteral("schule.db")));
        QFile f(fixture(QStringLiteral("records/schema.kvs")));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("schema fixture missing");
        for (const db::TableDef &t : db::parseTableScript(QString::fromUtf8(f.readAll())))
            db::createTable(*m_db, t);
    }
    db::Connection &db() { return *m_db; }
    const CaseFolder &folder() const { return m_folder; }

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
        return int(m_db->insert(QStringLiteral("INSERT INTO Schueler (%1) VALUES (%2)").arg(cols.join(u','), params.join(u',')),
                                extra));
    }
    QVariant value(const QString &sql, const db::Params &p = {}) { return m_db->scalar(sql, p); }
    int count(const QString &table, const QString &where = QString(), const db::Params &p = {})
    {
        return m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where), p)
            .toInt();
    }

private:
    CaseFolder m_folder;
    std::unique_ptr<ProgramGlobals> m_globals;
    std::unique_ptr<db::Connection> m_db;
};

}  // namespace kvtest
