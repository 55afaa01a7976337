#pragma once
// Pupils' data must not be readable by other accounts of a shared computer:
// folders the program creates for it are the user's alone (0700), and so are
// its databases, backups, exported documents and settings files (0600).
// Only on systems with Unix file modes; Windows keeps the inherited ACLs.

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

class QFileDevice;
class QFileInfo;
class QSettings;

namespace os {

// The program's own private folder: creates it and any missing parents, each
// created one private. An existing folder counts only when it is a folder (not a
// link) of the user; one open to others is closed to them. True when the folder
// is the user's private one afterwards.
bool makePrivateDir(const QString &path);
// A folder the user chose (for backups, exports): the missing folders are created
// private, those that exist keep their owner and modes. True when it is a folder afterwards.
bool makeMissingDirsPrivate(const QString &path);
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

// The one way the program writes a file that may hold pupils' data (exports,
// letters, PDFs, pictures, backups). The file is created the user's alone from
// its first byte (0600, whatever the umask), written beside its target and put in
// its place whole on commit(), so that a failure or crash leaves an earlier file
// as it was. Used like QSaveFile.
class PrivateFile : public QTemporaryFile {
public:
    explicit PrivateFile(const QString &fileName);
    ~PrivateFile() override;

    bool open(OpenMode mode) override;
    // Puts the written file in the target's place. False (errorString() says why)
    // when writing or the move failed; the target is then unchanged.
    bool commit();
    // Drops what was written; commit() then fails.
    void cancelWriting();
    // The file that commit() writes.
    QString targetName() const { return m_target; }

private:
    QString m_target;
    bool m_cancelled = false;
};

// Writes bytes to path as a PrivateFile. False with the reason in errorString.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *errorString = nullptr);
// Copies a file (also what a library wrote into a private scratch folder) to path,
// as writePrivateFile writes. False with the reason in errorString.
bool copyPrivateFile(const QString &from, const QString &path, QString *errorString = nullptr);

// True when the file is a program this system runs itself: on Windows by its
// extension, elsewhere an executable file whose content is a program or script.
bool isProgramFile(const QFileInfo &info);

}  // namespace os
