#pragma once
// Faults of a school database and of files for the readers' tests: a commit the
// engine refuses at its very end (as when the server goes or the disk is full),
// and a file whose one table's pages are overwritten.

#include "platform/db/Connection.h"

#include <QFile>
#include <QString>

namespace kvtest {

// Every later commit that wrote rows of the table fails; everything before the
// commit itself succeeds. Both engines.
inline void commitScheitertNach(db::Connection &c, const QString &tabelle)
{
    if (c.engine() == db::Engine::PostgreSQL) {
        c.exec(QStringLiteral("CREATE OR REPLACE FUNCTION kv_nein() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$BEGIN RAISE EXCEPTION 'Datenträger voll'; END$$"));
        c.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER kv_nein AFTER INSERT OR UPDATE ON %1 DEFERRABLE "
                              "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kv_nein()")
                   .arg(tabelle));
        return;
    }
    // SQLite checks a deferred foreign key at the commit alone.
    c.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv_eltern (id INTEGER PRIMARY KEY)"));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv_kind (x INTEGER REFERENCES kv_eltern(id) DEFERRABLE "
                          "INITIALLY DEFERRED)"));
    for (const char *art : {"INSERT", "UPDATE"})
        c.exec(QStringLiteral("CREATE TRIGGER kv_nein_%1_%2 AFTER %2 ON %1 BEGIN INSERT INTO kv_kind VALUES (999); END")
                   .arg(tabelle, QLatin1String(art)));
}

// Overwrites the first page of a table of an SQLite file (encrypted or not)
// with bytes that are no page: the file still opens, its other tables read,
// and reading this one fails as "database disk image is malformed" or the like.
inline bool tabelleZerstoeren(const QString &pfad, const QString &kennwort, const QString &tabelle)
{
    qint64 seite = 0, groesse = 0;
    {
        std::unique_ptr<db::Connection> c =
            kennwort.isEmpty() ? db::Connection::openPlainFile(pfad, true)
                               : db::Connection::openFile(pfad, db::KeyRequest{{kennwort}, {}}, true);
        seite = c->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type='table' AND name=:T"),
                          {{QStringLiteral("T"), tabelle}})
                    .toLongLong();
        groesse = c->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    QFile f(pfad);
    if (seite < 2 || groesse <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek((seite - 1) * groesse))
        return false;
    return f.write(QByteArray(int(groesse), '\xA5')) == groesse;
}

} // namespace kvtest
