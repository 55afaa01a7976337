#pragma once
// Removing files and folders without being led elsewhere. What is removed is
// decided on an open handle (a link is never followed, an owner is read from
// the folder itself) and removed relative to that handle, so that a name
// swapped meanwhile (for a link to another folder, say) is never acted on.

#include <QByteArray>
#include <QString>
#include <functional>

namespace os {

// What the decision on a folder sees of it, read from its open handle.
struct FolderFacts {
    bool ownedByUser = false;  // the user running the program owns it
    qint64 modifiedSecsAgo = 0;
    bool empty = false;        // it holds no entry at all
    // The file named as the mark (when one was asked for): whether it is a regular
    // file of the user's inside the folder, and its first bytes.
    bool hasMark = false;
    QByteArray mark;
    // The folder's identity on its disk (device and number), as its handle tells.
    QByteArray identity;
    // The folder proves itself one the program made (see markOwnFolder): it holds
    // nothing at all but, at most, a mark file of the user's (a run that died
    // while making it), or, closed to others so that no one but the user may put
    // anything into it, the program's mark for this very folder with the run's
    // work. A name, an owner or an age proves nothing: another account sharing the
    // parent folder may rename any folder of the user's to a name the program
    // uses. Only what stood in a folder when it was proven goes with it: an empty
    // folder is removed without being emptied, and one that is not empty then
    // stays.
    bool provenOwn = false;
};

// The program's mark in a folder it makes for its own work: a file holding what
// the user's own secret (kept in a file of the user's alone, which no other
// account can read) gives for the folder's identity. No other account can write
// it, nor can it be carried into another folder. True when path is the new, empty
// folder of the user's alone (not a link); identity then tells it. Without the
// secret (no settings folder to keep it in) the folder is still made, but never
// proven the program's, and so never swept away when a run leaves it behind.
// Where the disk keeps no folder to its owner (it shows the new folder open to
// others whatever is asked), the folder is taken unmarked as a plain work folder:
// true, with keptPrivate false.
bool markOwnFolder(const QString &path, QByteArray *identity = nullptr, bool *keptPrivate = nullptr);
// Whether the folder at path (not a link) proves itself the program's, as
// FolderFacts::provenOwn tells it.
bool provesOwnFolder(const QString &path);
// The name of the mark file inside a folder the program marked: it is no part of
// the work the folder holds.
QString ownFolderMarkName();
// Takes the program's mark out of a folder that is now the user's work.
bool removeOwnFolderMark(const QString &path);
#ifndef Q_OS_WIN
// The same for a new folder held open as folderFd.
bool markOwnFolderAt(int folderFd, QByteArray *identity = nullptr, bool *keptPrivate = nullptr);
bool removeOwnFolderMarkAt(int folderFd);
#endif

// Removes the folder path with all it holds when it is a folder of the user
// (not a link) and accept (when given) agrees on what its handle tells; markName
// names a file inside whose content accept is shown. Links inside are removed
// themselves, never followed; a folder inside that is not the user's is not
// entered. True when it is gone.
bool removeOwnFolder(const QString &path, const std::function<bool(const FolderFacts &)> &accept = {},
                     const QString &markName = QString());

// For each entry of folder whose name passes matches: removes it as above, and
// only when it proves itself the program's (FolderFacts::provenOwn) and accept
// agrees. A folder that does not is neither removed nor looked into. Returns the
// number removed.
int removeOwnFolders(const QString &folder, const std::function<bool(const QString &name)> &matches,
                     const std::function<bool(const QString &name, const FolderFacts &)> &accept);

#ifndef Q_OS_WIN
// removeOwnFolders for the folder held open as dirFd.
int removeOwnFoldersAt(int dirFd, const std::function<bool(const QString &name)> &matches,
                       const std::function<bool(const QString &name, const FolderFacts &)> &accept);
// Empties the folder held open as folderFd through that handle, then removes its
// name from the open folder parentFd, only while that name still holds it. True
// when it is gone; a folder renamed away meanwhile is left empty where it went.
bool removeHeldFolder(int parentFd, const QByteArray &name, int folderFd);
// Removes the name of the folder held open as folderFd from the open folder
// parentFd, only while that name still holds it and it is empty; nothing in it
// is ever removed.
bool removeHeldEmptyFolder(int parentFd, const QByteArray &name, int folderFd);
#endif

// Removes a file, a link (itself) or a folder with its content, never following a
// link; a folder only when it proves itself the program's (FolderFacts::provenOwn):
// being the user's proves nothing, as another account sharing the parent folder
// may rename any folder of the user's to the name removed here. True when nothing
// is left at path.
bool removeTree(const QString &path);

// What a run of the program left at path, removed on the word of a lock or a name
// beside it: only a regular file of the user's (an engine's database, journal or
// shared-memory file), or a folder that proves itself the program's. A link,
// another account's file and any other folder stay. True when it was removed.
bool removeOwnLeftover(const QString &path);

// The identity of the entry at path (a file or folder, a link itself) on its disk,
// as FolderFacts::identity tells it; empty when there is none.
QByteArray entryIdentity(const QString &path);
// Removes the file or folder at path (a folder with all of the user's it holds)
// only when it is the very entry whose identity the program recorded when it made
// or moved it there; whatever else stands under that name meanwhile stays. True
// when it was removed.
bool removeRecordedEntry(const QString &path, const QByteArray &identity);

}  // namespace os
