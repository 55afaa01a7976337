#pragma once
// Folder paths, file operations, starting other programs, shortcuts and sounds.
// Paths use "/" and a folder "with trailing delimiter" ends in "/"; a stored
// Windows "\" is read as a delimiter too.

#include <QString>
#include <QStringList>
#include <functional>

// Sounds play only while this is on (database setting "Sound").
extern bool SoundOn;

// --- folders
QString GetAppDataDir();
QString GetMyDocumentsDir();
QString GetDesktopDir();
// The common application-data folder + "/Zelbo Software" (no trailing delimiter).
QString GetCommonDataDir();
// The system's temporary folder with trailing delimiter.
QString GetTempDir();
QString GetParentDir(const QString &path);
QString IncludePathDelimiter(const QString &path);
QString JoinPath(const QString &folder, const QString &name);
// The folder dialog (through the presenter); empty when cancelled.
QString BrowseForFolder(const QString &startFolder, const QString &title);

// --- files and folders
bool ForceDirectoriesSafe(const QString &path);
// When a file of about this size does not fit into the folder's disk, says so
// ("Im Ordner ... ist nicht genug Platz frei."); empty when room is not the reason.
QString NoRoomText(const QString &folder, qint64 bytesNeeded);
bool CheckWriteAccess(const QString &folder, bool showMessage);
bool DeleteFolderTree(const QString &path);
bool IsFolderEmpty(const QString &path);
bool DeleteToRecycleBin(const QString &path);
bool ClearReadOnlyInFolder(const QString &path);
// Appends the matching files of the folder tree to list: the folder's own files
// first (sorted by name), then those of its sub-folders in name order. Folders
// whose names begin with "." are skipped; the mask matches case-insensitively and
// may start with a relative sub-path ("Vorlagen/*.wdv").
void FindFilesRecursive(const QString &folder, const QString &mask, QStringList &list, bool relative,
                        bool withoutExtension = false);
// A text usable as a single file name: forbidden characters replaced or removed,
// control characters removed, at most 255 bytes; "." and ".." give an empty text.
QString MakeValidFileName(const QString &text, bool transliterate);
// stem + suffix as one file name of at most 255 bytes in UTF-8 (the limit of
// the usual file systems): the stem is shortened, never the suffix, and never
// inside a character.
QString FileNameWithinLimit(const QString &stem, const QString &suffix = QString());
// folder + name when name is a plain file name that stays inside folder; else empty.
QString SafeFilePath(const QString &folder, const QString &name);
// True when path (existing or not) lies inside folder, after resolving "." and "..".
bool IsPathInsideFolder(const QString &folder, const QString &path);
// Writes the built-in data file of that name (case-insensitive) into the file.
// Throws std::runtime_error when it does not exist or cannot be written.
void SaveResourceToFile(const QString &resourceName, const QString &fileName);
// The resource path (":/...") of a built-in data file; empty when there is none.
QString FindDataResource(const QString &resourceName);
QString EmptyTextStub(const QString &text);
// Registers the built-in resources (info pages, sounds); called before first use.
void ZLInitResources();

// --- shell
// Starts a program of the installation (argument list, no shell); plain messages
// on failure and for a file that is no program.
bool StartProgram(const QString &fileName, const QStringList &arguments = QStringList());
// Hands a document the program wrote (a PDF, say) to the desktop's viewer, never
// starting it; only a regular file of the user's. Plain messages on failure (that
// of the viewer only with sayFailure).
bool OpenDocument(const QString &fileName, bool sayFailure = true);
// Opens a folder in the file manager.
bool OpenFolder(const QString &folder);
// "Formularordner öffnen" wherever it is offered: administrator gate, then the
// template folder (made when missing) in the file manager.
void ZLOpenTemplateFolder();
// Opens an address in the browser.
bool OpenUrl(const QString &url);
// Writes a ".desktop" starter for target. location 0: desktop, 3 and 4: the
// applications menu, anything else: desktop.
bool CreateShortcut(const QString &target, const QString &workingDir, const QString &linkName,
                    const QString &subFolder, int location, bool silent);
// Starts the named sound ("signal", "fehler"; case-insensitive) once, without
// waiting, when SoundOn is set and the sound exists; false otherwise.
bool PlaySoundResource(const QString &name);
// The resource path of a sound; empty when there is none.
QString FindSoundResource(const QString &name);

// What the shell functions run; tests replace them. Each returns success.
struct ShellHooks {
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    std::function<bool(const QString &url)> openUrl;  // file:// or web address
};
ShellHooks &Shell();

// The text of a file from another program or machine: a byte-order mark selects the
// encoding (UTF-8, UTF-16), else UTF-8 when the bytes are valid UTF-8, else
// Windows-1252. *isText (when given) is false for bytes that are no text at all.
QString DecodeTextFile(const QByteArray &data, bool *isText = nullptr);
