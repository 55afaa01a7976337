#pragma once
// Pupils' data must not be readable by other accounts of a shared computer:
// folders the program creates for it are the user's alone (0700), and so are
// its databases, backups, exported documents and settings files (0600).
// Only on systems with Unix file modes; Windows keeps the inherited ACLs.

#include <QString>

class QFileDevice;
class QFileInfo;
class QSettings;

namespace os {

// Creates the folder and any missing parents, each created one private.
// Folders that exist already keep their modes. True when the folder exists afterwards.
bool makePrivateDir(const QString &path);
// Makes an existing file readable and writable by its owner only. True on success
// (always on Windows).
bool makePrivateFile(const QString &path);
// The same for an open file (for a QSaveFile: the file it will commit).
bool makePrivateFile(QFileDevice &file);
// Takes from an existing folder or file made before private modes came what others
// may do with it (0755 becomes 0700, 0644 becomes 0600), when it belongs to the user running the program; others' files, links and
// missing paths are left alone. True when the path is private afterwards (always
// on Windows).
bool keepOwnPrivate(const QString &path);
// Writes the settings to their file and keeps that file private (the registry
// on Windows is left alone). True when the settings were written.
bool syncPrivate(QSettings &settings);

// True when the file is a program this system runs itself: on Windows by its
// extension, elsewhere an executable file whose content is a program or script.
bool isProgramFile(const QFileInfo &info);

}  // namespace os
