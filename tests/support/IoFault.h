/*
 * Puts a thin layer between SQLite and its usual file access, so that a test can make writing to
 * one database fail at a chosen moment. install() registers a copy of the default VFS whose open()
 * places a small header in front of each real file object and gives it its own method table. That
 * table passes calls on to the real file; writing, truncating and syncing ask fails() first. The
 * flag and the target name set by arm() are shared by the whole process, so files that are already
 * open react to them too.
 */
#pragma once
// A disk that fails to write, for SQLite files: a file-system layer of the
// engine's own (a VFS) laid over the usual one, that answers every write to the
// chosen file and its journals with an I/O error while it is armed, as a failing
// disk or a broken network drive does. Install it before the files are opened.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

namespace kvtest {

class IoFault {
public:
    // Makes the layer the engine's default for every file opened from now on.
    static void install()
    {
        static std::once_flag once;
        // A second pass would find this layer as the default and store it as inner(), and open()
        // would then call itself without end.
        std::call_once(once, [] {
            sqlite3_initialize();
            // The lookup has to come before the registration below, while the default is still the
            // usual layer.
            inner() = sqlite3_vfs_find(nullptr);
            sqlite3_vfs &v = vfs();
            // The copy keeps the usual layer's other entries, so deleting a journal or checking
            // that it exists goes straight there and does not fail while armed.
            v = *inner();
            v.zName = "kv_iofault";
            // SQLite allocates this many bytes per open file: the header first, then the room the
            // real layer needs. With a header of 16 bytes and a real file object of 120, it is
            // 136.
            v.szOsFile = int(sizeof(File)) + inner()->szOsFile;
            v.xOpen = &open;
            // The 1 makes the layer the default, so connections that name no VFS use it.
            sqlite3_vfs_register(&v, 1);
        });
    }
    // Every write to the file of that name (and its journals) fails from now until disarm().
    static void arm(const QString &path)
    {
        // Guards the name against fails(), which may be reading it on another thread.
        const std::lock_guard<std::mutex> lock(mutex());
        // Only the file name counts, not its folder: "/tmp/a/k.db" becomes "/k.db", which is found
        // in "/tmp/a/k.db" and "/tmp/a/k.db-journal" but not in "/tmp/a/xk.db". The slash in front
        // keeps longer names with the same ending out.
        target() = '/' + QFile::encodeName(QFileInfo(path).fileName());
        armed() = true;
    }
    // The target stays stored but has no effect until the next arm(), which replaces it.
    static void disarm() { armed() = false; }

private:
    // SQLite only knows the pointer to base, so base must stay the first member for the casts back
    // to File to hold.
    struct File {
        sqlite3_file base;
        const char *name; // the engine keeps it until the file is closed
        // The real file object lies directly behind this header, in the extra room counted into
        // szOsFile.
        sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
    };

    static sqlite3_vfs *&inner()
    {
        static sqlite3_vfs *v = nullptr;
        return v;
    }
    static sqlite3_vfs &vfs()
    {
        static sqlite3_vfs v{};
        return v;
    }
    static std::atomic<bool> &armed()
    {
        static std::atomic<bool> a{false};
        return a;
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QByteArray &target()
    {
        static QByteArray t;
        return t;
    }
    // Decides for one call whether it fails. The flag is read first, without the mutex, so unarmed
    // runs pay almost nothing. Files opened without a name, as SQLite does for temporary ones,
    // never fail.
    static bool fails(sqlite3_file *f)
    {
        if (!armed())
            return false;
        const char *name = reinterpret_cast<File *>(f)->name;
        const std::lock_guard<std::mutex> lock(mutex());
        return name && !target().isEmpty() && std::strstr(name, target().constData()) != nullptr;
    }

    static int open(sqlite3_vfs *, const char *name, sqlite3_file *geoeffnet, int flags, int *outFlags)
    {
        File *file = reinterpret_cast<File *>(geoeffnet);
        // Clears the header only. If the real open fails, pMethods stays null and SQLite does not
        // call xClose for this file.
        std::memset(file, 0, sizeof(File));
        const int rc = inner()->xOpen(inner(), name, file->real(), flags, outFlags);
        if (rc != SQLITE_OK)
            return rc;
        file->name = name;
        // One table serves all files. It is static because SQLite keeps the pointer to it for as
        // long as a file is open.
        static sqlite3_io_methods methods = [] {
            sqlite3_io_methods m{};
            // Version 3 tells SQLite that the shared-memory and the fetch entries are there too.
            m.iVersion = 3;
            m.xClose = [](sqlite3_file *datei) {
                sqlite3_file *r = reinterpret_cast<File *>(datei)->real();
                // Closes the real file only if its layer gave it methods; otherwise there is
                // nothing to close.
                const int ergebnis = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
                return ergebnis;
            };
            m.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xRead(r, b, n, o);
            };
            m.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
                if (fails(f))
                    return SQLITE_IOERR_WRITE;
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xWrite(r, b, n, o);
            };
            // Shortening a file changes it as a write does, so it fails as well, with the error
            // code that belongs to it.
            m.xTruncate = [](sqlite3_file *f, sqlite3_int64 s) {
                if (fails(f))
                    return SQLITE_IOERR_TRUNCATE;
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xTruncate(r, s);
            };
            // A failing sync matters on its own: SQLite then cannot count on earlier writes having
            // reached the disk.
            m.xSync = [](sqlite3_file *f, int fl) {
                if (fails(f))
                    return SQLITE_IOERR_FSYNC;
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xSync(r, fl);
            };
            // Size, locks and reads are passed on even while armed, so a test can still read the
            // database during the fault.
            m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *s) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xFileSize(r, s);
            };
            m.xLock = [](sqlite3_file *f, int l) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xLock(r, l);
            };
            m.xUnlock = [](sqlite3_file *f, int l) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xUnlock(r, l);
            };
            m.xCheckReservedLock = [](sqlite3_file *f, int *o) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xCheckReservedLock(r, o);
            };
            m.xFileControl = [](sqlite3_file *f, int op, void *a) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xFileControl(r, op, a);
            };
            m.xSectorSize = [](sqlite3_file *f) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xSectorSize(r);
            };
            m.xDeviceCharacteristics = [](sqlite3_file *f) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xDeviceCharacteristics(r);
            };
            // The shared-memory calls serve the WAL index; they are forwarded unconditionally.
            m.xShmMap = [](sqlite3_file *f, int i, int s, int e, void volatile **p) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xShmMap(r, i, s, e, p);
            };
            m.xShmLock = [](sqlite3_file *f, int o, int n, int fl) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xShmLock(r, o, n, fl);
            };
            m.xShmBarrier = [](sqlite3_file *f) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                r->pMethods->xShmBarrier(r);
            };
            m.xShmUnmap = [](sqlite3_file *f, int d) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xShmUnmap(r, d);
            };
            m.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xFetch(r, o, n, p);
            };
            m.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
                sqlite3_file *r = reinterpret_cast<File *>(f)->real();
                return r->pMethods->xUnfetch(r, o, p);
            };
            return m;
        }();
        // Set only once the real file is open, since the table's functions rely on it.
        geoeffnet->pMethods = &methods;
        return SQLITE_OK;
    }
};

} // namespace kvtest
