#pragma once
// ZIP backups of one school database folder and their restore, shared by the
// backup window and the backup offered at closing.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// The file masks of a backup, in order (the database file first).
const QStringList &ZLBackupMasks();
// "KV7_" + database name + "_yyyyMMdd_HHmm.zip".
QString ZLBackupZipName(const QString &dataBaseName, const QDateTime &moment);
// folder + the proposed name; a name already taken gets "_2", "_3", ... before ".zip".
QString ZLUnusedBackupZipFile(const QString &folder, const QString &dataBaseName, const QDateTime &moment);

// Per-mille of the work done; false cancels.
using TZLBackupProgress = std::function<bool(int perMille)>;

struct TZLBackupResult {
    bool ok = false;         // archive written and tested
    bool cancelled = false;  // cancelled, or nothing to store: no archive left behind
    bool testFailed = false; // written, but reading it back failed: the file is removed
    int count = 0;           // files stored
    QString errorString;
};

// Writes the database folder dataDir/dataBaseName into zipFile (entries below
// "dataBaseName/"). The database file goes
// in as a consistent copy: through the engine's backup API while the data module
// has it open, else as the closed file with any journal beside it. The archive is
// read back completely before success is reported.
// comment: the archive comment (the program's backup code).
TZLBackupResult ZLWriteBackupZip(const QString &dataDir, const QString &dataBaseName, const QString &zipFile,
                                 const QString &comment, const TZLBackupProgress &progress = {},
                                 const std::function<void()> &beforeTest = {});

// --- restore
struct TZLRestoreCheck {
    bool archive = false; // a readable ZIP with at least one file
    QString dataBaseName; // first path component of the entries; empty when unusable
    QString comment;
    bool safe = false; // every entry a plain file or folder below dataBaseName/
};
TZLRestoreCheck ZLCheckBackupZip(const QString &zipFile);

struct TZLRestoreResult {
    bool ok = false;
    bool cancelled = false;
    QString errorString;
};
// Extracts into a private folder beside the target first; the database folder
// dataDir/dataBaseName is replaced only when everything was extracted. On failure
// or cancel the original folder is untouched.
TZLRestoreResult ZLRestoreBackupZip(const QString &zipFile, const QString &dataDir,
                                    const QString &dataBaseName, const TZLBackupProgress &progress = {});
