#pragma once
// Faults of a school database and of files for the readers' tests: a commit the
// engine refuses at its very end (as when the server goes or the disk is full),
// and a file whose one table's pages are overwritten.

#include "platform/db/Connection.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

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

// The disk of an SQLite school is "full" a few pages above what the file holds
// now (and its free pages): a write that needs more fails with SQLITE_FULL, and
// the engine rolls the whole open transaction back, as on a real full disk.
inline void datentraegerVoll(db::Connection &c, int freieSeiten = 2)
{
    const int seiten = c.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    c.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(seiten + freieSeiten));
}

// A small disk of its own (a memory file system of the given size), for the
// cases of a full temporary folder or template folder. Needs the right to
// mount, which test machines running as root have; ok() says whether it stands.
class KleinerDatentraeger {
public:
    // ort: an existing folder to lay the disk over (empty: a folder of its own);
    // nurLesen: a disk that takes no writes at all.
    explicit KleinerDatentraeger(int kilobytes, const QString &ort = QString(), bool nurLesen = false)
        : m_ort(ort.isEmpty() ? m_dir.path() : ort)
    {
#ifdef Q_OS_LINUX
        const QByteArray optionen = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        m_ok = (m_dir.isValid() || !ort.isEmpty()) &&
               ::mount("tmpfs", QFile::encodeName(m_ort).constData(), "tmpfs", nurLesen ? MS_RDONLY : 0,
                       optionen.constData()) == 0;
#else
        Q_UNUSED(kilobytes);
        Q_UNUSED(nurLesen);
#endif
    }
    ~KleinerDatentraeger()
    {
#ifdef Q_OS_LINUX
        if (m_ok)
            ::umount2(QFile::encodeName(m_ort).constData(), MNT_DETACH);
#endif
    }
    KleinerDatentraeger(const KleinerDatentraeger &) = delete;
    KleinerDatentraeger &operator=(const KleinerDatentraeger &) = delete;
    bool ok() const { return m_ok; }
    QString path() const { return m_ort; }
    // Fills the disk to its last byte with a file of its own.
    void fuellen() const
    {
        QFile f(m_ort + QStringLiteral("/.fuellung"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size()) {
        }
        while (f.write("f", 1) == 1) {
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_ort;
    bool m_ok = false;
};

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
