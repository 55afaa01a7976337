#pragma once
// A school database for the pupil-window tests, opened through the data module,
// with small helpers to put rows in and count them.

#include "platform/db/Connection.h"
#include "support/PgTestServer.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"

#include <QDate>
#include <QTest>

namespace kvtest {

class PupilsDB {
public:
    explicit PupilsDB(SchoolDatabase::Where where = SchoolDatabase::Where::Local) : m_school(where)
    {
        if (!m_school.isOpen())
            qFatal("school database not opened");
    }
    // A second school beside another one, on its own connection (see SchoolDatabase).
    PupilsDB(PupilsDB &beside, const QString &name) : m_school(beside.m_school, name)
    {
        if (!m_school.isOpen())
            qFatal("second school database not opened");
    }
    // A copy of a kept school, as the first school or beside another one.
    explicit PupilsDB(const KeptSchool &from) : m_school(from)
    {
        if (!m_school.isOpen())
            qFatal("copy of a kept school not opened");
    }
    PupilsDB(PupilsDB &beside, const QString &name, const KeptSchool &from) : m_school(beside.m_school, name, from)
    {
        if (!m_school.isOpen())
            qFatal("copy of a kept school not opened beside");
    }
    db::Connection &db() { return m_school.db(); }
    // Closes the school and opens it again, as the program does at its next start.
    void reopen()
    {
        m_school.close();
        if (!m_school.reopen())
            qFatal("school database not reopened");
    }
    const CaseFolder &folder() const { return m_school.caseFolder(); }
    SchoolDatabase &school() { return m_school; }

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
    // The receiving school of the namesake cases of records from another machine,
    // for Öztürk, Ümit born 1 March 2015 (the pupil a) and a namesake born 6 June
    // 2016 (the cousin): 'a' the pupil deleted, the cousin here; 'b' both here;
    // 'c' only the pupil, his name in other letter case and Unicode form;
    // 'd' both here (the file lacks the birth date). IDs are -1 where absent.
    struct Namesakes {
        int pupil = -1;
        int cousin = -1;
    };
    Namesakes namesakes(QChar fall, const QString &klasse, const QString &cousinKlasse)
    {
        Namesakes n;
        const db::Params geb{{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}};
        if (fall == u'c')
            n.pupil = pupil(QStringLiteral("ÖZTÜRK").normalized(QString::NormalizationForm_D), QStringLiteral("ümit"),
                            klasse, geb);
        if (fall == u'b' || fall == u'd')
            n.pupil = pupil(QStringLiteral("Öztürk"), QStringLiteral("Ümit"), klasse, geb);
        if (fall != u'c')
            n.cousin = pupil(QStringLiteral("Öztürk"), QStringLiteral("Ümit"), cousinKlasse,
                             {{QStringLiteral("Geburtsdatum"), QDate(2016, 6, 6)}});
        return n;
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

// The school database of the current data row (kvtest::addEngineRows): the
// server row is skipped, or failed under CI, without a server.
#define KV_PUPILS_DB(name)                                                                                   \
    KV_ENGINE_ROW();                                                                                         \
    kvtest::PupilsDB name(kvtest::serverRow() ? kvtest::SchoolDatabase::Where::Server                        \
                                              : kvtest::SchoolDatabase::Where::Local)
