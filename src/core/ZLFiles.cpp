/*
 * Resolves folder paths, works on files and folders, hands programs, documents and addresses to
 * the desktop, writes ".desktop" starters, plays sounds and decodes text from elsewhere. The path
 * helpers near the top carry the rest: IsPathInsideFolder compares paths after resolving links,
 * and SafeFilePath builds on it to check a single name before the shortcut code writes there.
 * Programs, documents, folders and web addresses are launched through the replaceable hooks that
 * Shell() holds. Lookups of built-in data and sounds register the resources first. Most failures
 * come back as false or an empty text, some with a message to the user; SaveResourceToFile throws
 * instead.
 */
#include "core/ZLFiles.h"

#include "core/ZLProg.h"
#include "platform/formats/Codepage.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/RunFolder.h"
#include "platform/os/TreeRemove.h"
#include "platform/ui/Presenter.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>
#include <stdexcept>

bool SoundOn = true;

// The program library is static: its resources are registered by name.
void ZLInitResources()
{
    // The flag makes repeated calls cheap, so each lookup can call this first without knowing who
    // came before. The function has to stay outside any namespace, because Q_INIT_RESOURCE
    // declares a global function and would otherwise fail to link.
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(kv_info);
    Q_INIT_RESOURCE(kv_sounds);
}

namespace {

bool isDelimiter(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

}  // namespace

// ---------------------------------------------------------------- folders

QString GetAppDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString GetMyDocumentsDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return dir;
}

QString GetDesktopDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// Empty when the system names no configuration location, so a caller must not append to the result
// unchecked: a bare file name would then be relative to the current folder.
QString GetCommonDataDir()
{
    // The last configuration location is the machine-wide one (/etc/xdg, ProgramData).
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    if (dirs.isEmpty())
        return QString();
    return JoinPath(dirs.last(), QString::fromLatin1(kvversion::Maker));
}

QString GetTempDir()
{
    return IncludePathDelimiter(os::tempFolder());
}

// An empty path stays empty; adding "/" would turn "no folder" into the root of the file system. A
// trailing "\" counts as a delimiter and is kept as it stands.
QString IncludePathDelimiter(const QString &path)
{
    if (path.isEmpty() || isDelimiter(path.back()))
        return path;
    return path + QLatin1Char('/');
}

// Gives the parent with its trailing delimiter: "/a/b" and "/a/b/" both give "/a/". Where there is
// no further delimiter to the left, the path itself comes back, so "a" gives "a/" and "/" stays
// "/". A loop that climbs upwards must therefore stop when the result no longer changes.
QString GetParentDir(const QString &path)
{
    const QString dir = IncludePathDelimiter(path);
    // The last character is the delimiter just ensured, so the search starts one before it. For an
    // empty path or a lone "/" the start index is negative and the loop does not run.
    for (qsizetype i = dir.size() - 2; i >= 0; --i) {
        if (isDelimiter(dir.at(i)))
            return dir.left(i + 1);
    }
    return dir;
}

// Puts exactly one delimiter between the parts by dropping at most one from each side. A name with
// a leading delimiter is still placed below the folder: "/x/" and "/y" give "/x/y". An empty name
// gives the folder without its trailing delimiter, an empty folder gives the name unchanged. Parts
// such as ".." are not resolved here; IsPathInsideFolder does that.
QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    QString left = folder;
    // A folder that is only "/" keeps its delimiter, otherwise the root would become an empty text
    // and the result a relative path.
    if (isDelimiter(left.back()) && left.size() > 1)
        left.chop(1);
    QString right = name;
    if (!right.isEmpty() && isDelimiter(right.front()))
        right.remove(0, 1);
    if (right.isEmpty())
        return left;
    if (isDelimiter(left.back()))
        return left + right;
    return left + QLatin1Char('/') + right;
}

QString BrowseForFolder(const QString &startFolder, const QString &title)
{
    ui::FileRequest request{title, startFolder, QString()};
    return ui::Presenter::instance().existingDirectory(nullptr, request);
}

// ---------------------------------------------------------------- files and folders

bool ForceDirectoriesSafe(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    // Every folder the program creates may come to hold pupils' data; a folder
    // the user chose keeps what the user set.
    return os::makeMissingDirsPrivate(QDir::fromNativeSeparators(path));
}

QString NoRoomText(const QString &folder, qint64 bytesNeeded)
{
    return os::noRoomText(folder, bytesNeeded);
}

// Tests by really writing, since permission bits alone do not tell about a read-only or full disk.
// An empty or missing folder gives false without a message, even with showMessage; the message is
// kept for a folder that exists but refuses the file.
bool CheckWriteAccess(const QString &folder, bool showMessage)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // A unique scratch file, so that no file of the user is touched.
    QTemporaryFile probe(JoinPath(folder, QStringLiteral(".kvwrite-XXXXXX")));
    bool ok = probe.open();
    if (ok) {
        // The write goes into a buffer first, so only the flush shows whether the system accepted
        // the four bytes. The scratch file is removed when probe goes out of scope.
        ok = probe.write("M=1\n", 4) == 4 && probe.flush();
        probe.close();
    }
    if (!ok && showMessage) {
        // The text goes through the shared gMessageText, so whatever it held before is
        // overwritten.
        gMessageText = QStringLiteral(
                           "Sie haben eine Funktion aufgerufen, die Dateien in einem Ordner ändern möchte, für den Sie "
                           "keine Zugriffsrechte besitzen.<br><br>Die gewünschte Änderung kann nicht durchgeführt "
                           "werden.<br><br><b>Zum Ausführen der Funktion muss das Programm von einem Administrator "
                           "oder Windowsbenutzer mit entsprechender Berechtigung gestartet werden.</b><br><br><br>")
            + MsgText(folder);
        ShowMessageDialog(nullptr, QStringLiteral("Achtung"), gMessageText, QStringLiteral("I"));
    }
    return ok;
}

bool DeleteFolderTree(const QString &path)
{
    // Decided on the folder's handle: a link at path, or another account's folder, is never emptied.
    return !path.isEmpty() && QFileInfo(path).isDir() && os::removeOwnFolder(path);
}

// A missing folder counts as not empty, so true means that the folder exists and holds nothing.
// Hidden and system entries count as content.
bool IsFolderEmpty(const QString &path)
{
    QDir dir(path);
    if (path.isEmpty() || !dir.exists())
        return false;
    return dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool DeleteToRecycleBin(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return QFile::moveToTrash(path);
}

// Adds the owner's write permission to the files of the tree and leaves their other permission
// bits as they are. A file that refuses does not stop the run; it only turns the result to false.
// The folders' own permissions are not touched, and files in folders that FindFilesRecursive skips
// are not reached.
bool ClearReadOnlyInFolder(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return false;
    QStringList files;
    FindFilesRecursive(path, QStringLiteral("*.*"), files, false);
    bool all = true;
    for (const QString &file : files) {
        const QFile::Permissions perms = QFile::permissions(file);
        if (!QFile::setPermissions(file, perms | QFile::WriteOwner | QFile::WriteUser))
            all = false;
    }
    return all;
}

namespace {

// One level of the search, then the sub-folders by recursion. subPath is relative to root and is
// either empty or ends in "/", because names are appended to it directly; a caller must keep to
// that form.
void findFiles(const QString &root, const QString &subPath, const QString &pattern, QStringList &found,
               bool relative, bool withoutExtension)
{
    const QDir dir(JoinPath(root, subPath));
    const QStringList subDirs =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    const QStringList own = dir.entryList(QStringList{pattern}, QDir::Files | QDir::Hidden | QDir::System,
                                          QDir::Name | QDir::IgnoreCase);
    for (const QString &name : own) {
        QString shown = name;
        if (withoutExtension) {
            const qsizetype dot = shown.lastIndexOf(QLatin1Char('.'));
            // Only a dot after the first character starts an extension: "a.b.txt" becomes "a.b",
            // while ".profile" keeps its whole name.
            if (dot > 0)
                shown.truncate(dot);
        }
        found << (relative ? subPath + shown : IncludePathDelimiter(root) + subPath + shown);
    }
    for (const QString &sub : subDirs) {
        if (sub.startsWith(QLatin1Char('.')))
            continue;
        findFiles(root, subPath + sub + QLatin1Char('/'), pattern, found, relative, false);
    }
}

}  // namespace

// Splits the mask at its last delimiter into a starting sub-path and a name pattern:
// "Vorlagen\*.wdv" searches from "Vorlagen/" for "*.wdv". With relative, the results still begin
// with that sub-path, as they are relative to folder. The list is appended to, not cleared.
void FindFilesRecursive(const QString &folder, const QString &mask, QStringList &list, bool relative,
                        bool withoutExtension)
{
    // Without this, an empty folder would make the search start in the program's current
    // directory.
    if (folder.isEmpty())
        return;
    QString subPath;
    QString pattern = mask;
    pattern.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        subPath = pattern.left(slash + 1);
        pattern = pattern.mid(slash + 1);
    }
    // "*.*" means every file, also those without an extension.
    if (pattern.isEmpty() || pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    findFiles(folder, subPath, pattern, list, relative, withoutExtension);
}

// Example: "Klasse 5/6: <Test>" becomes "Klasse 5-6 [Test]". The result can be empty, for instance
// for "..", "?" or blanks alone, so a caller that needs a name has to check. With transliterate,
// German umlauts and the sharp s are spelled out in ASCII letters; other accented letters stay.
QString MakeValidFileName(const QString &text, bool transliterate)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char('?'));
    s.replace(QLatin1Char('>'), QLatin1Char(']'));
    s.replace(QLatin1Char('<'), QLatin1Char('['));
    s.remove(QLatin1Char('|'));
    s.remove(QLatin1Char('*'));
    s.remove(QLatin1Char(':'));
    s.replace(QLatin1Char('\\'), QLatin1Char('-'));
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    s.remove(QLatin1Char('+'));
    s.replace(QLatin1String("__"), QLatin1String("_"));
    if (transliterate) {
        static const std::pair<QChar, const char *> umlauts[] = {
            {QChar(0xE4), "ae"}, {QChar(0xC4), "Ae"}, {QChar(0xF6), "oe"}, {QChar(0xD6), "Oe"},
            {QChar(0xFC), "ue"}, {QChar(0xDC), "Ue"}, {QChar(0xDF), "ss"}};
        for (const auto &[from, to] : umlauts)
            s.replace(from, QLatin1String(to));
    }
    // Control characters never belong in a file name, nor invisible format
    // characters (a right-to-left override shows "gpj.exe" as "exe.jpg"), nor
    // quotes, which Windows refuses.
    s.removeIf([](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format ||
               c == QLatin1Char('"');
    });
    // Shortening comes before the trimming below, because a cut can leave a dot or blank at the
    // new end.
    s = FileNameWithinLimit(s);
    // Windows drops trailing dots and spaces, so that the name would change under us.
    while (s.endsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// Counts UTF-8 bytes, not characters. With the suffix ".desktop" (8 bytes) 247 remain for the
// stem, so 130 times "ä" at two bytes each is cut to 123, which is 246 bytes. If the suffix alone
// fills the limit, the stem vanishes and the suffix is returned whole.
QString FileNameWithinLimit(const QString &stem, const QString &suffix)
{
    const qsizetype room = 255 - suffix.toUtf8().size();
    QString s = stem;
    while (!s.isEmpty() && s.toUtf8().size() > room) {
        s.chop(1);
        // A character outside the basic plane takes two QChars. When the cut has taken its second
        // half, the first half must go too, or the name would end in invalid text.
        if (!s.isEmpty() && s.back().isHighSurrogate())
            s.chop(1);
    }
    return s + suffix;
}

// The folder itself does not count as inside. A relative path is taken from folder, not from the
// current directory. Both sides go through the same resolution, so a folder reached by way of a
// link still matches its own files.
bool IsPathInsideFolder(const QString &folder, const QString &path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    // Links are resolved on the part of the path that exists.
    auto resolved = [](const QString &p) {
        QString head = QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(p).absoluteFilePath()));
        QString tail;
        // Moves the missing end of the path into tail until an existing folder is left. With only
        // "/data/x" present, "/data/x/new/file" splits into "/data/x" and "/new/file"; the first
        // part can then be made canonical, which gives an empty text for a path that does not
        // exist.
        while (!head.isEmpty() && !QFileInfo::exists(head)) {
            const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
            if (slash <= 0)
                return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
            tail = head.mid(slash) + tail;
            head.truncate(slash);
        }
        const QString canonical = QFileInfo(head).canonicalFilePath();
        return (canonical.isEmpty() ? head : canonical) + tail;
    };
    const QString base = resolved(folder);
    const QString full = resolved(QDir(folder).isAbsolutePath(path) ? path : JoinPath(folder, path));
    // The delimiter in the comparison keeps siblings apart: "/a/bc" starts with "/a/b" but not
    // with "/a/b/".
    return full.startsWith(IncludePathDelimiter(base)) && full.size() > base.size() + 1;
}

// Accepts a single name only, so even "sub/file" gives an empty text. The inside check that
// follows still matters: an existing link of that name may lead out of the folder.
QString SafeFilePath(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    const QString path = JoinPath(folder, name);
    return IsPathInsideFolder(folder, path) ? path : QString();
}

// Resource paths are case-sensitive, so the files are compared one by one instead of asking for
// the path. Without the registration first, a static build would find nothing here.
QString FindDataResource(const QString &resourceName)
{
    if (resourceName.isEmpty())
        return QString();
    ZLInitResources();
    QDirIterator it(QStringLiteral(":/dbdata"), QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().compare(resourceName, Qt::CaseInsensitive) == 0)
            return it.filePath();
    }
    return QString();
}

// Missing folders of the target are created first. The write, its commit included, is checked as
// one condition, so a return without an exception means the commit reported success.
void SaveResourceToFile(const QString &resourceName, const QString &fileName)
{
    const QString source = FindDataResource(resourceName);
    if (source.isEmpty())
        throw std::runtime_error(QStringLiteral("Ressource %1 nicht gefunden").arg(resourceName).toStdString());
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(in.errorString().toStdString());
    ForceDirectoriesSafe(QFileInfo(fileName).absolutePath());
    os::PrivateFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(fileName, out.errorString()).toStdString());
}

QString EmptyTextStub(const QString &)
{
    return QString();
}

// ---------------------------------------------------------------- shell

ShellHooks &Shell()
{
    static ShellHooks hooks{
        [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        },
        [](const QString &url) { return QDesktopServices::openUrl(QUrl(url)); },
    };
    return hooks;
}


// A file that is no program and a start that fails give the same message. The absolute path is
// passed because a bare name would be looked up in the system's search path. True only means that
// the process was started; its exit code is not known here.
bool StartProgram(const QString &fileName, const QStringList &arguments)
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists()) {
        ShowPlainMessage(QStringLiteral("Das ausgewählte Programm wurde nicht gefunden.\n\n") + fileName);
        return false;
    }
    // Only a program is started; a file of another kind is never handed on from here.
    const bool ok = os::isProgramFile(info) && Shell().startDetached(info.absoluteFilePath(), arguments);
    if (!ok)
        ShowPlainMessage(QStringLiteral("Kann Programm : ") + fileName + QStringLiteral(" nicht starten !!! "));
    return ok;
}

namespace {

// The private folder the viewer's copies go to: the program's run folder, or one
// of this process's own where there is none.
QString viewerFolder()
{
    const QString runDir = ZLRunDir();
    if (!runDir.isEmpty())
        return runDir;
    // Static, so the fallback folder lasts as long as the process and later documents share it,
    // rather than vanishing while a viewer still reads from it.
    static os::RunFolder own(QString::fromUtf8(kvversion::ProductName));
    return own.isValid() && os::makePrivateDir(own.path()) ? own.path() : QString();
}

}  // namespace

bool OpenDocument(const QString &fileName, bool sayFailure)
{
    const QString shownName = QDir::toNativeSeparators(fileName);
    // The viewer gets only the user's own file, as its folder names it: a link or a
    // file another account put at that name in the meantime is not opened.
    if (!os::isOwnRegularFile(fileName)) {
        ShowPlainMessage(QStringLiteral("Die Datei wird nicht geöffnet, weil sie inzwischen ersetzt wurde oder "
                                        "nicht Ihnen gehört:\n\n") +
                         shownName);
        return false;
    }
    const QString folder = viewerFolder();
    if (folder.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Die Datei kann nicht angezeigt werden, weil der temporäre Ordner des "
                                        "Programms nicht verfügbar ist:\n\n") +
                         shownName);
        return false;
    }
    // The viewer reads the file by its name later. A file of the program's private
    // run folder nobody else can exchange (a document opened for editing is read
    // back from there); any other is handed on as a copy made there through the
    // handle that was checked, so the viewer shows what was checked.
    QString shown = QFileInfo(fileName).absoluteFilePath();
    // The added "/" keeps a neighbouring folder from matching: "/tmp/run10/a.pdf" does not lie in
    // "/tmp/run1".
    if (!shown.startsWith(folder + QLatin1Char('/'))) {
        os::RunFolder copies(QStringLiteral("Ansicht"), folder);
        copies.setAutoRemove(false);  // the viewer reads it after we return; it goes with the run folder
        const QString copy = copies.filePath(QFileInfo(fileName).fileName());
        QString error;
        if (!copies.isValid() || !os::copyOwnFileChecked(fileName, copy, &error)) {
            // Automatic removal is switched off above, so a failed copy has to clear its folder
            // itself.
            if (copies.isValid())
                copies.remove();
            ShowPlainMessage(QStringLiteral("Die Datei kann nicht angezeigt werden:\n\n") + shownName +
                             (error.isEmpty() ? QString() : QStringLiteral("\n\n") + error));
            return false;
        }
        shown = copy;
    }
    // Building the address with fromLocalFile escapes characters such as "#", which would
    // otherwise cut the file name off as a fragment.
    const bool ok = Shell().openUrl(QUrl::fromLocalFile(shown).toString());
    if (!ok && sayFailure)
        ShowPlainMessage(QStringLiteral("Die Datei kann nicht angezeigt werden:\n\n") + shownName);
    return ok;
}

bool OpenFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    return Shell().openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()).toString());
}

// Does nothing when no program object exists or the administrator check fails. The folder is
// created first because OpenFolder refuses one that is missing.
void ZLOpenTemplateFolder()
{
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    const QString folder = gProg->TemplateDir();
    ForceDirectoriesSafe(folder);
    OpenFolder(folder);
}

bool OpenUrl(const QString &url)
{
    const QUrl parsed = QUrl::fromUserInput(url);
    if (!parsed.isValid())
        return false;
    return Shell().openUrl(parsed.toString());
}

namespace {

// A string value of a desktop entry: backslashes doubled, line breaks as escapes.
QString desktopString(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    out.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    out.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return out;
}

// One quoted argument of the Exec key: the characters the quoting reserves escaped,
// "%" doubled (else it starts a field code), then the whole written as a string value,
// which doubles every backslash once more.
QString desktopExecArgument(const QString &arg)
{
    QString escaped = arg;
    // The backslash must come first; later in the list it would double the backslashes added for
    // the other characters. A "$" becomes "\$" here and "\\$" in the file, once desktopString has
    // run over it.
    for (const char *special : {"\\", "\"", "`", "$"})
        escaped.replace(QLatin1String(special), QLatin1String("\\") + QLatin1String(special));
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return desktopString(QLatin1Char('"') + escaped + QLatin1Char('"'));
}

QString desktopEntry(const QString &target, const QString &workingDir, const QString &name)
{
    // Both values are filled in by one arg call. Two chained calls would take a "%2" inside the
    // name for the second placeholder. A line break in the name becomes a blank, so the label
    // stays on one line.
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\nName=%1\nExec=%2\nTerminal=false\n")
                        .arg(desktopString(QString(name).replace(QLatin1Char('\n'), QLatin1Char(' '))),
                             desktopExecArgument(target));
    if (!workingDir.isEmpty() && QFileInfo(workingDir).isDir())
        entry += QStringLiteral("Path=%1\n").arg(desktopString(workingDir));
    return entry;
}

// Tries up to three names, "Name", "Name (1)" and "Name (2)", and moves on only when a name is
// unusable or the write fails. The first success ends the loop.
bool saveShortcutFile(const QString &entry, const QString &linkName, const QString &folder)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString name = attempt == 0 ? linkName : QStringLiteral("%1 (%2)").arg(linkName).arg(attempt);
        // The suffix is added after the cleaning, which would otherwise treat it as part of the
        // text.
        const QString path = SafeFilePath(folder, MakeValidFileName(name, false) + QStringLiteral(".desktop"));
        if (path.isEmpty())
            continue;
        os::PrivateFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(entry.toUtf8()) >= 0 && file.commit()) {
            // Desktops commonly refuse to launch a starter without the execute permission. It is
            // set after the commit, when the file stands under its final name.
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
            return true;
        }
    }
    return false;
}

}  // namespace

// Writes the starter into the chosen folder and, when that is not the desktop, offers a second one
// there. The result is true when at least one of the two was written. silent suppresses only the
// success messages; failures and the desktop question still appear.
bool CreateShortcut(const QString &target, const QString &workingDir, const QString &linkName,
                    const QString &subFolder, int location, bool silent)
{
    QString name = linkName.isEmpty() ? QFileInfo(target).fileName() : linkName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // The label loses its last extension, so a target "kv.exe" without a linkName gives "kv". A
    // name that merely begins with a dot is kept.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);

    const QString desktop = GetDesktopDir();
    QString folder;
    QString word;
    switch (location) {
    case 3:
        folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        word = QStringLiteral("Start Menu");
        break;
    case 4:
        folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        word = QStringLiteral("\"Start | Programs\" menu");
        break;
    default:
        // Quick launch and the send-to menu have no counterpart here: the desktop serves.
        folder = desktop;
        word = QStringLiteral("Desktop");
        break;
    }
    if (folder.isEmpty())
        folder = desktop;
    if (folder.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Could not determine where to create new shortcut!"));
        return false;
    }
    ForceDirectoriesSafe(folder);

    QString message = QStringLiteral("Added shortcut \"%1\" to the %2").arg(name, word);
    // The sub-folder must already exist inside the chosen folder; it is never created. Otherwise
    // the starter goes directly into the folder and the message says so. Location 3 ignores
    // subFolder.
    if (!subFolder.isEmpty() && (location == 0 || location == 2 || location == 4)) {
        const QString sub = JoinPath(folder, subFolder);
        if (QFileInfo(sub).isDir() && IsPathInsideFolder(folder, sub)) {
            folder = sub;
            message += QStringLiteral(" in the subfolder \"%1\"").arg(subFolder);
        } else {
            message = QStringLiteral("\"%1\" is not a subfolder of the %2. Added the shortcut directly instead.")
                          .arg(subFolder, word);
        }
    }

    const QString entry = desktopEntry(target, workingDir, name);
    bool result = saveShortcutFile(entry, name, folder);
    if (!result)
        message = QStringLiteral("Could not create shortcut to ") + target;
    if (!result || !silent)
        ShowPlainMessage(message);

    // When the chosen folder already is the desktop, the question would only offer the same file
    // again.
    if (!desktop.isEmpty() && QDir(desktop) != QDir(folder)) {
        ui::MessageRequest ask{ZLProgName(), QString(),
                               QStringLiteral("Möchten Sie auch ein Symbol auf dem Desktop einfügen?"),
                               ui::Icon::Question, {QStringLiteral("Ja"), QStringLiteral("Nein")}, 1};
        if (ui::Presenter::instance().showMessage(nullptr, ask) == 1) {
            ForceDirectoriesSafe(desktop);
            const bool onDesktop = saveShortcutFile(entry, name, desktop);
            result = result || onDesktop;
            message = onDesktop ? QStringLiteral("Desktop shortcut to %1 successfully created!").arg(target)
                                : QStringLiteral("Could not create desktop shortcut to %1").arg(target);
            if (!onDesktop || !silent)
                ShowPlainMessage(message);
        }
    }
    return result;
}

// The name is lowered because the resource files are named in lower case and resource paths are
// case-sensitive.
QString FindSoundResource(const QString &name)
{
    if (name.isEmpty())
        return QString();
    ZLInitResources();
    const QString path = QStringLiteral(":/sounds/%1.wav").arg(name.toLower());
    return QFile::exists(path) ? path : QString();
}

// True means that the presenter was asked to play the sound; whether it was heard is not reported.
bool PlaySoundResource(const QString &name)
{
    if (!SoundOn || FindSoundResource(name).isEmpty())
        return false;
    ui::Presenter::instance().signal(name.toLower());
    return true;
}

// The order of the tests matters. The marks come first, since UTF-16 text normally contains zero
// bytes and would fail the zero test below. Valid UTF-8 is tried before Windows-1252, because
// single-byte decoding would also accept UTF-8 and show "ä" as two characters. The bytes of "März"
// in Windows-1252 hold E4 before "r", which is invalid UTF-8, so they reach the last line.
QString DecodeTextFile(const QByteArray &data, bool *isText)
{
    bool ignored = true;
    if (!isText)
        isText = &ignored;
    *isText = true;
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = utf16.decode(data.mid(2));
        *isText = !utf16.hasError();
        return text;
    }
    // A zero byte without a UTF-16 mark is taken as a sign of binary data. The returned text is
    // empty as for an empty file, so only *isText tells the two apart.
    if (data.contains('\0')) {
        *isText = false;
        return QString();
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return formats::fromWindows1252(data);
}
