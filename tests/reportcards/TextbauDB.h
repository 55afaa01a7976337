#pragma once
// A school database for the text-module tests: the table emptied of the sample
// collection, the store's shared state reset, and a helper to put modules in.

#include "platform/db/Connection.h"
#include "reportcards/ZLTextbau.h"
#include "support/PgTestServer.h"
#include "support/SchoolDatabase.h"
#include "support/TestApp.h"

#include <QTest>
#include <QPixmap>
#include <QWidget>

namespace kvtest {

// With KV_SHOTS set to a folder, a window is saved there as a picture to look at.
inline void shot(QWidget *w, const char *name)
{
    const QString folder = qEnvironmentVariable("KV_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// A widget of a window by its name; the test stops when it is missing.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("missing %s", name);
    return c;
}

class TextbauDB {
public:
    explicit TextbauDB(SchoolDatabase::Where where = SchoolDatabase::Where::Local) : m_school(where)
    {
        if (!m_school.isOpen() || !gTextbausteine)
            qFatal("school database or text-module store missing");
        db().exec(QStringLiteral("DELETE FROM Textbausteine"));
        TZLTextbausteine &tb = *gTextbausteine;
        tb.ASammlungID = 1;
        tb.AGruppeID = 0;
        tb.ABereich.clear();
        tb.AWertung = 0;
        tb.NeueZeile = false;
        tb.ListeLetzteBausteine.clear();
        tb.ABaustein.Clear();
        tb.SetSammlungen();
        tb.SetFachbereiche();
    }
    db::Connection &db() { return m_school.db(); }
    SchoolDatabase &school() { return m_school; }
    const CaseFolder &folder() const { return m_school.caseFolder(); }

    // Inserts a module directly (no merge rules); returns its ID.
    int add(const QString &code, const QString &text, const QString &bereich = QString(), int wertung = 0,
            int sammlung = 1, bool mark = false, const QString &format = QString())
    {
        const int id = int(db().insert(
            QStringLiteral("INSERT INTO Textbausteine (SammlungID, GruppeID, KZ, Text, Fachbereich, Wertung, M, Format) "
                           "VALUES (:S, 0, :KZ, :T, :B, :W, :M, :F)"),
            {{QStringLiteral("S"), sammlung}, {QStringLiteral("KZ"), code}, {QStringLiteral("T"), text},
             {QStringLiteral("B"), bereich}, {QStringLiteral("W"), wertung}, {QStringLiteral("M"), mark},
             {QStringLiteral("F"), format}}));
        gTextbausteine->SetSammlungen();
        gTextbausteine->SetFachbereiche();
        return id;
    }
    int count(const QString &where = QString(), const db::Params &p = {})
    {
        return db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM Textbausteine") +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                    p)
            .toInt();
    }
    QString text(const QString &code, int sammlung = 1)
    {
        return db()
            .scalar(QStringLiteral("SELECT Text FROM Textbausteine WHERE KZ=:KZ AND SammlungID=:S"),
                    {{QStringLiteral("KZ"), code}, {QStringLiteral("S"), sammlung}})
            .toString();
    }

private:
    SchoolDatabase m_school;
};

}  // namespace kvtest

#define KV_TEXTBAU_DB(name)                                                                                   \
    KV_ENGINE_ROW();                                                                                         \
    kvtest::TextbauDB name(kvtest::serverRow() ? kvtest::SchoolDatabase::Where::Server                        \
                                               : kvtest::SchoolDatabase::Where::Local)
