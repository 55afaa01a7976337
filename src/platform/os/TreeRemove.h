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
};

// Removes the folder path with all it holds when it is a folder of the user
// (not a link) and accept (when given) agrees on what its handle tells; markName
// names a file inside whose content accept is shown. Links inside are removed
// themselves, never followed. True when it is gone.
bool removeOwnFolder(const QString &path, const std::function<bool(const FolderFacts &)> &accept = {},
                     const QString &markName = QString());

// For each entry of folder whose name passes matches: removes it as above.
// Returns the number removed.
int removeOwnFolders(const QString &folder, const std::function<bool(const QString &name)> &matches,
                     const std::function<bool(const QString &name, const FolderFacts &)> &accept);

#ifndef Q_OS_WIN
// Empties the folder held open as folderFd through that handle, then removes its
// name from the open folder parentFd, only while that name still holds it. True
// when it is gone; a folder renamed away meanwhile is left empty where it went.
bool removeHeldFolder(int parentFd, const QByteArray &name, int folderFd);
#endif

// Removes a file, a link (itself) or a folder with its content, never following a
// link; a folder only when it is the user's. True when nothing is left at path.
bool removeTree(const QString &path);

}  // namespace os
