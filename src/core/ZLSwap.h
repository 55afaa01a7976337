#pragma once
// Replacing a school's database file or whole folder by a new one that was
// prepared beside it. The old one goes aside and the new one takes its place
// in two renames. The note that names all three is written (and written through
// to the disk) only once the replacement is complete on disk: a swap cut short by
// a crash or power loss is finished (or undone) the next time the program starts
// or opens a school, and a replacement that was never noted is unfinished work,
// which is removed. Nothing stays hidden.

#include <QString>
#include <QStringList>
#include <functional>

struct TZLSwap {
    QString target;       // file or folder that is replaced (it may be missing)
    QString replacement;  // complete new file or folder, on the same disk
    QString aside;        // where the old target goes, beside it
    bool keepAside = false;  // the old one stays as a copy; else removed after the swap
    QString staging;      // a work folder that held the replacement, removed when done
    QStringList companions;  // suffixes of files that belong to the target ("-journal")
    QString label;        // what the swap does, for the user ("Wiederherstellung der Datenbank X")
};

// True when the replacement stands at the target's place. On false nothing
// was changed: the old target is where it was. The replacement must be complete
// and closed (no journal beside it); it is written through to the disk before
// the note says so.
bool ZLSwapIn(const TZLSwap &swap, QString *errorString = nullptr);

// Aside name for target: ".replaced-<name>-<id>" in the same folder.
QString ZLSwapAsideName(const QString &target, const QString &id);

struct TZLSwapRecovery {
    QStringList finished;  // labels of swaps completed now
    QStringList undone;    // labels of swaps whose old state was put back
    QStringList failed;    // labels (and names) that need the user's hand
    QStringList unfinished;  // labels of work cut short before its new file was complete: removed
    bool any() const
    {
        return !finished.isEmpty() || !undone.isEmpty() || !failed.isEmpty() || !unfinished.isEmpty();
    }
};

// Finishes or undoes the interrupted swaps noted in the data folder and in its
// school folders (also those of older program runs without a note), and removes
// the unfinished new files and work folders that no running program works on.
TZLSwapRecovery ZLRecoverSwaps(const QString &dataDir);
// Removes what a backup cut short left in a backup folder (engine backups being
// written, partial ZIP archives), when no running program works on it. Returns
// the number of files removed; nothing is said to the user, the backups in the
// folder are complete ones.
int ZLRemoveUnfinishedBackups(const QString &backupDir);
// The message for the user; empty when nothing was found.
QString ZLSwapRecoveryText(const TZLSwapRecovery &recovery);

// The rename used by swaps (tests stand in here to make a rename fail or stop).
std::function<bool(const QString &from, const QString &to)> &ZLSwapRenameHook();
