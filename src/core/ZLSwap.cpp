#include "core/ZLSwap.h"
#include "platform/os/PrivateFiles.h"

#include "core/Data.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/os/WorkLock.h"
#include "platform/os/KillPoint.h"
#include "platform/os/TreeRemove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <optional>

namespace {

const QString NotePrefix = QStringLiteral(".swap-");
const QString AsidePrefix = QStringLiteral(".replaced-");
const QString StagingPrefix = QStringLiteral(".restore-");

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool renamePath(const QString &from, const QString &to)
{
    const auto &hook = ZLSwapRenameHook();
    return hook ? hook(from, to) : QDir().rename(from, to);
}

// The swap's work folder: one the program made and marked (a link, or a folder of
// the user's renamed to its name, stays).
void removePath(const QString &path)
{
    if (present(path))
        os::removeTree(path);
}

// A swap as its note tells it, with the identity the old target had when the swap
// began: the old target is removed from beside it only while it is that very
// entry, whatever another account renames to the aside's name.
struct TNotedSwap {
    TZLSwap swap;
    QByteArray asideIdentity;
};

QString noteFile(const QString &target)
{
    const QFileInfo info(target);
    return info.absoluteDir().filePath(NotePrefix + info.fileName());
}

bool writeNote(const TZLSwap &swap, const QByteArray &asideIdentity)
{
    const QDir dir = QFileInfo(swap.target).absoluteDir();
    auto relative = [&dir](const QString &path) { return path.isEmpty() ? QString() : dir.relativeFilePath(path); };
    const QStringList lines{
        QStringLiteral("target=") + relative(swap.target),
        QStringLiteral("replacement=") + relative(swap.replacement),
        QStringLiteral("aside=") + relative(swap.aside),
        QStringLiteral("keep=") + (swap.keepAside ? QStringLiteral("1") : QStringLiteral("0")),
        QStringLiteral("staging=") + relative(swap.staging),
        QStringLiteral("companions=") + swap.companions.join(QLatin1Char(',')),
        QStringLiteral("label=") + QString(swap.label).replace(QLatin1Char('\n'), QLatin1Char(' ')),
        QStringLiteral("asideid=") + QString::fromLatin1(asideIdentity),
    };
    os::PrivateFile file(noteFile(swap.target));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    return file.commit();
}

// The swap a note describes; nothing when it is unreadable or names a path
// outside its own folder.
std::optional<TNotedSwap> readNote(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QDir dir = QFileInfo(path).absoluteDir();
    QMap<QString, QString> values;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    bool inside = true;
    auto absolute = [&](const QString &key) {
        const QString relative = values.value(key);
        if (relative.isEmpty())
            return QString();
        const QString full = QDir::cleanPath(dir.absoluteFilePath(relative));
        if (!IsPathInsideFolder(dir.absolutePath(), full) || full == QDir::cleanPath(dir.absolutePath()))
            inside = false;
        return full;
    };
    TZLSwap swap;
    swap.target = absolute(QStringLiteral("target"));
    swap.replacement = absolute(QStringLiteral("replacement"));
    swap.aside = absolute(QStringLiteral("aside"));
    swap.staging = absolute(QStringLiteral("staging"));
    swap.keepAside = values.value(QStringLiteral("keep")) == QLatin1String("1");
    for (const QString &suffix : values.value(QStringLiteral("companions")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (suffix.contains(QLatin1Char('/')) || suffix.contains(QLatin1Char('\\')))
            inside = false;
        swap.companions << suffix;
    }
    swap.label = values.value(QStringLiteral("label"));
    if (!inside || swap.target.isEmpty() || swap.replacement.isEmpty() || swap.aside.isEmpty())
        return std::nullopt;
    if (swap.label.isEmpty())
        swap.label = QDir::toNativeSeparators(swap.target);
    return TNotedSwap{swap, values.value(QStringLiteral("asideid")).toLatin1()};
}

// Old target (with its companions) aside, replacement in. A failed rename puts
// back what was moved, so that the old target stands as before.
bool forward(const TZLSwap &swap, QString *errorString)
{
    QList<std::pair<QString, QString>> moved;
    auto fail = [&](const QString &path) {
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            renamePath(it->second, it->first);
        if (errorString)
            *errorString = QStringLiteral("Die Datei kann nicht umbenannt werden: ") + QDir::toNativeSeparators(path);
        return false;
    };
    auto move = [&](const QString &from, const QString &to) {
        if (!renamePath(from, to))
            return false;
        moved.append({from, to});
        return true;
    };
    for (const QString &suffix : swap.companions) {
        if (present(swap.target + suffix) && !move(swap.target + suffix, swap.aside + suffix))
            return fail(swap.target + suffix);
    }
    if (present(swap.target) && !move(swap.target, swap.aside))
        return fail(swap.target);
    os::killPoint("swap.aside");
    if (!renamePath(swap.replacement, swap.target))
        return fail(swap.target);
    return true;
}

void cleanup(const TZLSwap &swap, const QByteArray &asideIdentity)
{
    if (!swap.keepAside) {
        // A note of an older version recorded no identity: its old target stays.
        if (present(swap.aside))
            os::removeRecordedEntry(swap.aside, asideIdentity);
        // The journals beside a database are files of the user's.
        for (const QString &suffix : swap.companions) {
            if (present(swap.aside + suffix))
                os::removeOwnLeftover(swap.aside + suffix);
        }
    }
    if (!swap.staging.isEmpty())
        removePath(swap.staging);
}

bool putBack(const TZLSwap &swap)
{
    if (!renamePath(swap.aside, swap.target))
        return false;
    for (const QString &suffix : swap.companions) {
        if (present(swap.aside + suffix) && !present(swap.target + suffix))
            renamePath(swap.aside + suffix, swap.target + suffix);
    }
    if (!swap.staging.isEmpty())
        removePath(swap.staging);
    return true;
}

void recoverNote(const QString &note, TZLSwapRecovery &recovery)
{
    // A program that runs now is swapping: its swap is its own. A note another
    // account wrote tells nothing of the user's.
    if (!os::isWorkAbandoned(note) || !os::isOwnRegularFile(note))
        return;
    const std::optional<TNotedSwap> read = readNote(note);
    if (!read) {
        recovery.failed << QDir::toNativeSeparators(note);
        return;
    }
    const TZLSwap &swap = read->swap;
    const bool target = present(swap.target);
    const bool replacement = present(swap.replacement);
    const bool aside = present(swap.aside);
    const QString names = QStringLiteral(" (") + QDir::toNativeSeparators(swap.aside) + QStringLiteral(", ") +
                          QDir::toNativeSeparators(swap.replacement) + QLatin1Char(')');
    if (replacement && target && aside) {
        // Something took the target's place meanwhile: the user decides.
        recovery.failed << swap.label + names;
        return;
    }
    if (replacement) {
        // The replacement was complete before the note was written: the swap goes on.
        if (!forward(swap, nullptr)) {
            recovery.failed << swap.label + names;
            return;
        }
        cleanup(swap, read->asideIdentity);
        recovery.finished << swap.label;
    } else if (!target && aside) {
        if (!putBack(swap)) {
            recovery.failed << swap.label + names;
            return;
        }
        recovery.undone << swap.label;
    } else if (target) {
        // Both renames were done; only the old copy or the work folder is left.
        cleanup(swap, read->asideIdentity);
        recovery.finished << swap.label;
    } else {
        recovery.failed << swap.label + names;
    }
    os::removeOwnRegularFile(note);
    QFile::remove(os::workLockFile(note));
}

void recoverNotes(const QString &folder, TZLSwapRecovery &recovery)
{
    const QStringList notes =
        QDir(folder).entryList({NotePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : notes)
        recoverNote(QDir(folder).filePath(name), recovery);
}

// Folders an older run left without a note: a school moved aside while its
// restored copy never took its place goes back.
void recoverUnnotedFolders(const QString &dataDir, TZLSwapRecovery &recovery)
{
    const QDir dir(dataDir);
    const QStringList asides =
        dir.entryList({AsidePrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &asideName : asides) {
        const QString rest = asideName.mid(AsidePrefix.size());
        const QString name = rest.section(QLatin1Char('-'), 0, -2);
        const QString id = rest.section(QLatin1Char('-'), -1);
        if (name.isEmpty() || id.isEmpty() || present(dir.filePath(name)) || present(dir.filePath(NotePrefix + name)))
            continue;
        TZLSwap swap{dir.filePath(name), QString(), dir.filePath(asideName), false,
                     dir.filePath(StagingPrefix + id), {}, QStringLiteral("Wiederherstellung der Datenbank ") + name};
        if (putBack(swap))
            recovery.undone << swap.label;
        else
            recovery.failed << swap.label + QStringLiteral(" (") + QDir::toNativeSeparators(swap.aside) + QLatin1Char(')');
    }
}

// New database files that were being written when the program ended: a restored
// copy (".restore") or a repaired one (".neu") that no note calls complete is
// unfinished. It is removed with its journals (the school's own file and the
// backup it came from are untouched), and so are journals left under the name of
// a new file that has gone meanwhile, which would otherwise be rolled into the
// next copy of that name.
void removeUnfinishedFiles(const QString &schoolFolder, const QStringList &noted, TZLSwapRecovery &recovery)
{
    const QDir dir(schoolFolder);
    const QString file = dir.filePath(TdmData::DatabaseFileName());
    const struct {
        const char *suffix;
        const char *label;
    } kinds[] = {{".restore", "Wiederherstellung der Datenbank "}, {".neu", "Reparatur der Datenbank "}};
    for (const auto &kind : kinds) {
        const QString partial = file + QLatin1String(kind.suffix);
        if (noted.contains(QDir::cleanPath(partial)) || !os::isOwnAbandonedWork(partial))
            continue;
        const bool wasThere = present(partial);
        os::removeAbandoned(partial, TdmData::DatabaseCompanions());
        if (wasThere) {
            if (present(partial))
                recovery.failed << QLatin1String(kind.label) + dir.dirName() + QStringLiteral(" (") +
                                       QDir::toNativeSeparators(partial) + QLatin1Char(')');
            else
                recovery.unfinished << QLatin1String(kind.label) + dir.dirName();
        }
    }
}

// The work folders of ZIP restores cut short before their note.
void removeUnfinishedStaging(const QString &dataDir, const QStringList &noted, TZLSwapRecovery &recovery)
{
    const QDir dir(dataDir);
    const QStringList names =
        dir.entryList({StagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString staging = dir.filePath(name);
        if (noted.contains(QDir::cleanPath(staging)) || !os::isOwnAbandonedWork(staging))
            continue;
        const QStringList inside = QDir(staging).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const QString label = QStringLiteral("Wiederherstellung der Datenbank ") +
                              (inside.isEmpty() ? QStringLiteral("aus einer ZIP-Sicherungsdatei") : inside.first());
        os::removeAbandoned(staging);
        if (present(staging))
            recovery.failed << label + QStringLiteral(" (") + QDir::toNativeSeparators(staging) + QLatin1Char(')');
        else
            recovery.unfinished << label;
    }
}

// Locks of work that no running program does any more (the work itself is gone
// or was removed above). A file of the user with such a name is no lock of ours
// and stays.
void removeStaleLocks(const QString &folder)
{
    static const QRegularExpression ours(
        QStringLiteral(R"(^(\.swap-.*|\.restore-.*|.*\.restore|.*\.neu|.*\.bkp\.part|.*\.zip)\.lock$)"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        const QString work = dir.filePath(name.chopped(5));
        // A lock whose work (or a partial copy of it) is still there marks it for
        // its own clean-up.
        const bool workLeft = present(work) || dir.entryList({name.chopped(5) + QStringLiteral(".*")},
                                                             QDir::Files | QDir::Hidden).size() > 1;
        if (ours.match(name).hasMatch() && !workLeft && os::isOwnAbandonedWork(work))
            QFile::remove(dir.filePath(name));
    }
}

// The paths the notes of a folder name: the work of a swap that is still noted
// is the note's, not a leftover.
QStringList notedPaths(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({NotePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        if (const std::optional<TNotedSwap> noted = readNote(dir.filePath(name)))
            paths << QDir::cleanPath(noted->swap.replacement) << QDir::cleanPath(noted->swap.staging);
    }
    return paths;
}

} // namespace

std::function<bool(const QString &, const QString &)> &ZLSwapRenameHook()
{
    static std::function<bool(const QString &, const QString &)> hook;
    return hook;
}

QString ZLSwapAsideName(const QString &target, const QString &id)
{
    const QFileInfo info(target);
    return info.absoluteDir().filePath(AsidePrefix + info.fileName() + QLatin1Char('-') + id);
}

bool ZLSwapIn(const TZLSwap &swap, QString *errorString)
{
    auto fail = [errorString](const QString &text) {
        if (errorString)
            *errorString = text;
        return false;
    };
    if (!present(swap.replacement))
        return fail(QStringLiteral("Die neue Datei fehlt: ") + QDir::toNativeSeparators(swap.replacement));
    if (present(swap.aside) || present(noteFile(swap.target)))
        return fail(QStringLiteral("Ein früherer Austausch ist noch nicht abgeschlossen: ") +
                    QDir::toNativeSeparators(swap.target));
    // A journal beside the new file means it is not complete yet.
    for (const QString &suffix : swap.companions) {
        if (present(swap.replacement + suffix))
            return fail(QStringLiteral("Die neue Datei ist nicht vollständig geschrieben: ") +
                        QDir::toNativeSeparators(swap.replacement));
    }
    // While the swap runs, a program starting meanwhile leaves it alone.
    os::WorkLock busy(noteFile(swap.target));
    // The note calls the new file complete: it is on the disk before the note is.
    if (!os::syncToDisk(swap.replacement))
        return fail(QStringLiteral("Die neue Datei kann nicht vollständig gespeichert werden: ") +
                    QDir::toNativeSeparators(swap.replacement));
    // The old target as it is now: only this entry is removed from beside it later.
    const QByteArray asideIdentity = os::entryIdentity(swap.target);
    if (!writeNote(swap, asideIdentity))
        return fail(QStringLiteral("Im Ordner kann nicht geschrieben werden: ") +
                    QDir::toNativeSeparators(QFileInfo(swap.target).absolutePath()));
    os::killPoint("swap.noted");
    if (!forward(swap, errorString)) {
        QFile::remove(noteFile(swap.target));
        return false;
    }
    cleanup(swap, asideIdentity);
    QFile::remove(noteFile(swap.target));
    return true;
}

TZLSwapRecovery ZLRecoverSwaps(const QString &dataDir)
{
    TZLSwapRecovery recovery;
    if (dataDir.isEmpty() || !QFileInfo(dataDir).isDir())
        return recovery;
    recoverNotes(dataDir, recovery);
    recoverUnnotedFolders(dataDir, recovery);
    removeUnfinishedStaging(dataDir, notedPaths(dataDir), recovery);
    removeStaleLocks(dataDir);
    const QDir dir(dataDir);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        recoverNotes(dir.filePath(name), recovery);
        removeUnfinishedFiles(dir.filePath(name), notedPaths(dir.filePath(name)), recovery);
        removeStaleLocks(dir.filePath(name));
    }
    return recovery;
}

int ZLRemoveUnfinishedBackups(const QString &backupDir)
{
    if (backupDir.isEmpty() || !QFileInfo(backupDir).isDir())
        return 0;
    int removed = 0;
    const QDir dir(backupDir);
    // Engine backups and ZIP archives are written in private folders beside their
    // targets, which carry the mark of their run. Earlier versions wrote an engine
    // backup under a name ending in ".bkp.part", the program's only while its lock
    // marks it, and a ZIP archive's hidden copy beside it.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.endsWith(QLatin1String(".bkp.part"), Qt::CaseInsensitive))
            removed += os::removeAbandoned(dir.filePath(name), TdmData::DatabaseCompanions()) ? 1 : 0;
    }
    removed += os::removeAbandonedScratchDirs(backupDir);
    removed += os::removeAbandonedPrivateCopies(backupDir);
    removeStaleLocks(backupDir);
    return removed;
}

QString ZLSwapRecoveryText(const TZLSwapRecovery &recovery)
{
    if (!recovery.any())
        return QString();
    QString text = QStringLiteral("Beim letzten Programmlauf wurde ein Austausch von Datenbankdateien unterbrochen.");
    auto list = [&text](const QString &heading, const QStringList &labels) {
        if (labels.isEmpty())
            return;
        text += QStringLiteral("<br><br>") + heading;
        for (const QString &label : labels)
            text += QStringLiteral("<br>- ") + MsgText(label);
    };
    list(QStringLiteral("Jetzt abgeschlossen:"), recovery.finished);
    list(QStringLiteral("Rückgängig gemacht, die Daten sind wie vorher (bitte den Vorgang wiederholen):"), recovery.undone);
    list(QStringLiteral("Nicht zu Ende geführt, die unfertige Kopie wurde entfernt. Die Datensicherung und die "
                        "bisherigen Daten sind unverändert; bitte den Vorgang wiederholen:"),
         recovery.unfinished);
    list(QStringLiteral("Nicht selbsttätig lösbar, bitte im Datenordner prüfen:"), recovery.failed);
    return text;
}
