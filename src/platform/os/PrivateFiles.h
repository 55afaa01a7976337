#pragma once
// Pupils' data must not be readable by other accounts of a shared computer:
// folders the program creates for it are the user's alone (0700), and so are
// its databases, backups, exported documents and settings files (0600).
// Only on systems with Unix file modes; Windows keeps the inherited ACLs.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>

class QFileDevice;
class QFileInfo;
class QRegularExpression;
class QSettings;
class QTemporaryDir;

namespace os {

class ScratchFolder;

// The program's own private folder: creates it and any missing parents, each
// created one private. An existing folder counts only when it is a folder (not a
// link) of the user; one open to others is closed to them. True when the folder
// is the user's private one afterwards.
bool makePrivateDir(const QString &path);
// Creates path as a new folder of the user's alone; false when anything stands
// there already (a folder, a link) or its parent is missing.
bool makeNewPrivateDir(const QString &path);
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
// missing paths are left alone. A folder a staff group shares (set-group-ID, or
// writable by a group the user shares with other accounts) loses only the world's
// access (2775 becomes 2770), and so does a file of that group in it (0664 becomes
// 0660). True when the path is as narrow as that afterwards (always on Windows).
bool keepOwnPrivate(const QString &path);
// The name of the account that owns path (its number where the system names
// none) when that is another account and it keeps the user out: a folder the user
// may not enter and list, a file the user may not read. Empty otherwise.
QString ownerKeepingOut(const QString &path);
// Writes the settings to their file and keeps that file private (the registry
// on Windows is left alone). True when the settings were written.
bool syncPrivate(QSettings &settings);

// The one way the program writes a file that may hold pupils' data (exports,
// letters, PDFs, pictures, backups). The file is created the user's alone from
// its first byte (0600, whatever the umask), written in a private folder beside
// its target and put in its place whole on commit(), so that a failure or crash
// leaves an earlier file as it was. Used like QSaveFile.
class PrivateFile : public QFile {
public:
    explicit PrivateFile(const QString &fileName);
    ~PrivateFile() override;

    bool open(OpenMode mode) override;
    // Puts the written file in the target's place: only while its name still holds
    // the file written and its private folder is still the one made, and over the
    // user's own regular file only (a link, a folder or another account's file at
    // the target stays). False (errorString() says why) when writing or the move
    // failed; the target is then unchanged.
    bool commit();
    // Drops what was written; commit() then fails.
    void cancelWriting();
    // The file that commit() writes.
    QString targetName() const { return m_target; }
    // True when writing failed for want of room on the disk.
    bool diskFull() const { return m_diskFull; }
    // fileName() is the copy as the private folder's handle names it: a library
    // that writes by path (a printer) is given that name, which no rename of the
    // folder leads elsewhere.

protected:
    // A write the disk refuses for want of room says so in German.
    qint64 writeData(const char *data, qint64 len) override;

private:
    void nameFullDisk(qint64 bytesNeeded);

    std::unique_ptr<ScratchFolder> m_folder;
    QString m_name;  // the copy's name in its folder
    QString m_target;
    bool m_cancelled = false;
    bool m_diskFull = false;
};

// Creates path as an empty file of the user's alone, for a library that then
// writes into it (an engine that would create it with the umask's modes).
// False when it could not be created (it exists, say).
bool createEmptyPrivateFile(const QString &path);
// The same with content: a new file of the user's alone, never one that stands
// at path already nor a link's target. False when it could not be made whole.
bool createPrivateFile(const QString &path, const QByteArray &bytes);

// A new empty file of the user's alone for an engine that writes by path (a
// database file put in its target's place when complete). It is made inside a
// private folder beside the target, so that the engine's journal and whatever
// else it writes beside the file are out of other accounts' reach, and nobody
// can put anything under those names first. The folder goes with this object,
// with all that is left in it.
class PartialFile {
public:
    // What commit does about a file that stands at the target already.
    enum class Existing {
        Keep,        // the target must be free
        ReplaceOwn,  // the user's own regular file is replaced; anything else stays
    };

    explicit PartialFile(const QString &target);
    ~PartialFile();
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    // False when the folder or the file could not be made.
    bool isValid() const { return !m_path.isEmpty(); }
    // Why it could not be made, in German (when not valid).
    QString errorString() const;
    // The file to give the engine. Every connection to it must be closed before commit.
    QString fileName() const { return m_path; }
    QString targetName() const { return m_target; }

    // Moves the finished file to the target, only while its name still holds the
    // file made here (checked without following links). False with the reason in
    // German in error; taken says that the target's name was in the way.
    bool commit(Existing existing, QString *error = nullptr, bool *taken = nullptr);
    // The same to another name beside the target (in the same folder).
    bool commitTo(const QString &target, Existing existing, QString *error = nullptr, bool *taken = nullptr);

private:
    std::unique_ptr<ScratchFolder> m_folder;
    QString m_target;
    QString m_path;
    QString m_name;   // the file's name in its folder
    QByteArray m_id;  // the file made, as its handle told it
};

// True when anything stands at path: a file, a folder, or a link, also one that
// leads nowhere.
bool nameTaken(const QString &path);
// True when path names a regular file of the user's itself (not a link, not
// another account's file), as its folder says.
bool isOwnRegularFile(const QString &path);
// Removes path when it is a regular file of the user's (a link or another
// account's file stays). True when it was removed.
bool removeOwnRegularFile(const QString &path);
// Gives the user's own regular file from the name to, which must be free: what
// stands at to (another file, a link, a folder) is never replaced. False when
// from is no such file or to is taken.
bool renameOwnFileNoReplace(const QString &from, const QString &to);

// A copy of the user's own regular file from, read through one handle that was
// opened without following a link and checked on itself, written as a new file of
// the user's alone at to (which must be free). False with the reason in German.
bool copyOwnFileChecked(const QString &from, const QString &to, QString *errorString = nullptr);

// Writes bytes to path as a PrivateFile. False with the reason in errorString.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *errorString = nullptr);
// Copies a file (also what a library wrote into a private scratch folder) to path,
// as writePrivateFile writes. False with the reason in errorString.
bool copyPrivateFile(const QString &from, const QString &path, QString *errorString = nullptr);
// The same for a program file (no pupils' data): an executable source stays
// executable for the user.
bool copyProgramFile(const QString &from, const QString &path, QString *errorString = nullptr);

// Six letters or digits no one can predict, for a name made exclusively.
QString randomNameSuffix();

// The mark in the names of the scratch copies this run writes beside their
// targets: this computer and this process ("<8 hex digits>-<process id>"), so that
// a later run tells its own abandoned copies from another's work in progress.
QString scratchMark();
// True when mark is a scratch mark of this computer whose process has ended.
bool isAbandonedMark(const QString &mark);
// Removes from folder the scratch copies whose names match pattern, the mark in
// its first capture, left by a process of this computer that has ended: regular
// files of the user only, never links, decided on what the folder itself says of
// each entry. Returns the number removed.
int removeAbandonedScratch(const QString &folder, const QRegularExpression &pattern);
// removeAbandonedScratch for the hidden copies of the private writer (also what
// it wrote for the ZIP library).
int removeAbandonedPrivateCopies(const QString &folder);

// Removes from folder the private scratch folders (see makeScratchDirBeside) of
// runs of this computer that have ended, with all they hold: folders of the user
// only, decided on their handles. Returns the number removed.
int removeAbandonedScratchDirs(const QString &folder);

// A private folder beside a target, held open as a handle from the moment it is
// made (and checked to be the new, empty folder of the user's alone, where the
// disk can keep one to its owner): everything
// inside it is made, opened, renamed and removed through that handle, never by a
// path through the shared folder, where another account could rename the folder
// away and put a link in its place. A library that writes by path is given the
// handle's own name on this system (path(), filePath()), which leads to the
// folder made wherever its name went. It goes with this object, through the
// handle; its name beside the target is taken away only while it still holds it.
// Its name carries this run's mark, so that what a run that died left beside a
// target (with the pupils' rows) is removed first: folders of the user only,
// decided on their handles.
class ScratchFolder {
public:
    explicit ScratchFolder(const QString &target);
    // The same under the name given (a folder being made, to be named target when
    // complete), not under a name of the run: it must be free.
    ScratchFolder(const QString &target, const QString &name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool isValid() const;
    // False where the target's disk keeps no folder to its owner (a FAT or exFAT
    // stick, a share mounted with fixed modes): the folder is then a plain work
    // folder, which others may see into as into every folder of that disk; the file
    // is still written whole under a name of its own and moved into place.
    bool keepsPrivate() const { return m_private; }
    // Why it could not be made, in German.
    QString errorString() const { return m_error; }
    // The folder for a library that writes by path, and a file in it.
    QString path() const;
    QString filePath(const QString &name) const;
    // True while its name beside the target still holds the folder made.
    bool inPlace() const;
    // Opens file (not open yet) as a new file name of the user's alone in the
    // folder; file's name is then the handle's name for it. id tells the file made.
    bool createFile(const QString &name, QFile &file, QIODevice::OpenMode mode, QByteArray *id = nullptr) const;
    // What tells the regular file of the user's name in the folder (not followed
    // when a link); empty for anything else.
    QByteArray idOf(const QString &name) const;
    // Moves the finished file name out of the folder to the name to beside the
    // target, only while name holds the file expectedId tells (when given; a
    // regular file of the user's in any case) and the folder is still the one
    // made; made the user's alone first. What stands at to is replaced only when
    // existing is ReplaceOwn and it is the user's own regular file. False with the reason in German; taken says that to was in the way.
    bool moveOut(const QString &name, const QString &to, PartialFile::Existing existing, const QByteArray &expectedId,
                 QString *error, bool *taken = nullptr) const;

    // Removes the regular file name in the folder (not followed when a link).
    bool removeFile(const QString &name) const;
    // Gives the folder itself the name to beside it (in the same folder), only while
    // its name still holds the folder made and to is free; the program's mark in
    // it goes, and it stays there as the user's, no longer this object's. False
    // with the reason in German.
    bool moveInto(const QString &to, QString *error);

private:
    QString m_target;
    QString m_error;
    bool m_private = true;
#ifdef Q_OS_WIN
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;          // a folder made under a name given
    QByteArray m_identity;  // that folder, as made
#else
    int m_parent = -1;  // the target's folder
    int m_fd = -1;      // the folder made
    QByteArray m_name;  // its name in the target's folder
#endif
};

// A private folder beside target (see ScratchFolder). Check isValid().
std::unique_ptr<ScratchFolder> makeScratchDirBeside(const QString &target);

// For tests: called with the name of each private folder beside a target right
// after it is made (what another account sharing that folder may then do to it).
void setScratchFolderWatcher(std::function<void(const QString &name)> watcher);

// "Im Ordner ... ist nicht genug Platz frei (der Datenträger ist voll)." when the disk
// of folder has less than bytesNeeded (at least one byte) free; empty otherwise or
// when that cannot be told.
QString noRoomText(const QString &folder, qint64 bytesNeeded);

// Why no file can be made in folder, in the words of a teacher who chose it, with
// what to do (choose another folder); error is the system's reason (errno, 0
// when none is known).
QString cannotWriteText(const QString &folder, int error);

// True when the file is a program this system runs itself: on Windows by its
// extension, elsewhere an executable file whose content is a program or script.
bool isProgramFile(const QFileInfo &info);

}  // namespace os
