#include "app/ZLFormularArchiv.h"
#include "platform/os/RunFolder.h"
#include "platform/os/KillPoint.h"
#include "platform/os/PrivateFiles.h"
#include "platform/os/TreeRemove.h"
#include "platform/os/WorkLock.h"

#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/formats/Zip.h"
#include "records/ZLWPT.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <filesystem>

namespace {

const QString ZeugniskopfName = QStringLiteral("Zeugniskopf.wdv");
const QString BriefkopfName = QStringLiteral("Briefkopf.wdv");

bool isZeugniskopf(const QString &relative)
{
    return QFileInfo(relative).fileName().compare(ZeugniskopfName, Qt::CaseInsensitive) == 0;
}

// The staged copy of a header document (first one of that name), or empty.
QString findStaged(const QString &staging, const QString &name)
{
    QDirIterator it(staging, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().compare(name, Qt::CaseInsensitive) == 0)
            return path;
    }
    return QString();
}

// The new content replaces the target in one step: a crash leaves the old
// file or the new one, never none.
bool replaceFile(const QString &source, const QString &target)
{
    if (!ForceDirectoriesSafe(QFileInfo(target).absolutePath()))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    os::PrivateFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    return in.error() == QFileDevice::NoError && out.commit();
}

// target lies inside folder also after following links of existing parents.
bool staysInside(const QString &folder, const QString &target)
{
    const QString base = QFileInfo(folder).canonicalFilePath();
    QFileInfo parent(QFileInfo(target).absolutePath());
    while (!parent.exists())
        parent = QFileInfo(parent.absolutePath());
    const QString resolved = parent.canonicalFilePath();
    return !base.isEmpty() && (resolved == base || resolved.startsWith(base + QLatin1Char('/')));
}

// The new set is put together in this hidden folder inside the template folder
// (on the same disk, so that each file goes in by a rename) and moved in only
// once it is whole; the note inside says so. A crash before the note leaves the
// old set, after it the next start finishes the move.
const QString NeuOrdner = QStringLiteral(".kv-formulare-neu");
const QString VollstaendigNotiz = QStringLiteral(".kv-vollstaendig");

QString neuOrdner(const QString &templateDir)
{
    return QDir(templateDir).filePath(NeuOrdner);
}

// Moves every file of the complete new set to its place in the template folder.
// Returns the relative paths that could not be moved.
QStringList einsetzen(const QString &templateDir, int *moved)
{
    const QString neu = neuOrdner(templateDir);
    QStringList fehlt;
    QStringList dateien;
    QDirIterator it(neu, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(neu).relativeFilePath(path);
        if (relative != VollstaendigNotiz && relative != os::ownFolderMarkName())
            dateien << relative;
    }
    dateien.sort();
    for (const QString &relative : std::as_const(dateien)) {
        const QString target = QDir(templateDir).filePath(relative);
        std::error_code ec;
        if (!formats::ZipReader::safeRelativePath(relative).isEmpty() && staysInside(templateDir, target) &&
            ForceDirectoriesSafe(QFileInfo(target).absolutePath())) {
            // rename replaces an existing file in one step on every platform we build for
            std::filesystem::rename(std::filesystem::path(QDir(neu).filePath(relative).toStdU16String()),
                                    std::filesystem::path(target.toStdU16String()), ec);
            // Another disk mounted below the template folder: copied whole instead.
            if (ec && replaceFile(QDir(neu).filePath(relative), target))
                ec.clear();
        } else {
            ec = std::make_error_code(std::errc::permission_denied);
        }
        if (ec) {
            fehlt << relative;
            continue;
        }
        if (moved)
            ++*moved;
        os::killPoint("formulare.einsetzen");
    }
    return fehlt;
}

// Copies the private writer left half-written beside a template when the
// program died: those marked with their run when that run has ended, and the
// unmarked ones of earlier versions (".kvtmp-" and six letters or digits)
// untouched for an hour, as no live writer pauses that long. A look-alike name
// or a link stays.
void alteTeilkopienEntfernen(const QString &templateDir)
{
    static const QRegularExpression eigene(QStringLiteral("^\\.kvtmp-[A-Za-z0-9]{6}$"));
    const QDateTime grenze = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QSet<QString> ordner;
    QDirIterator it(templateDir, {QStringLiteral(".kvtmp-*")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo teil = it.fileInfo();
        ordner.insert(teil.absolutePath());
        if (!teil.isSymLink() && eigene.match(teil.fileName()).hasMatch() && teil.lastModified().toUTC() < grenze)
            os::removeOwnRegularFile(teil.filePath());
    }
    for (const QString &o : std::as_const(ordner))
        os::removeAbandonedPrivateCopies(o);
}

} // namespace

QString ZLFormularInstallationNachholen(const QString &templateDir)
{
    if (templateDir.isEmpty())
        return QString();
    const QString neu = neuOrdner(templateDir);
    const QFileInfo info(neu);
    // Neither its name nor a lock beside it makes a folder the new set: another
    // account sharing the template folder may rename any folder of the user's to
    // that name. Only the program's mark in it does.
    if (!info.exists() || info.isSymLink() || !info.isDir() || !os::isWorkAbandoned(neu) || !os::provesOwnFolder(neu))
        return QString();
    const bool vollstaendig = QFileInfo(QDir(neu).filePath(VollstaendigNotiz)).isFile();
    QString text;
    if (vollstaendig) {
        const QStringList fehlt = einsetzen(templateDir, nullptr);
        text = QStringLiteral("Beim letzten Programmlauf wurde die Installation der Formulare unterbrochen. Die "
                              "neuen Formulare waren vollständig vorbereitet und sind jetzt installiert.");
        if (!fehlt.isEmpty())
            text += QStringLiteral("<br><br>Nicht installiert werden konnten:");
        for (const QString &relative : fehlt)
            text += QStringLiteral("<br>- ") + MsgText(relative);
    } else {
        text = QStringLiteral("Beim letzten Programmlauf wurde die Installation der Formulare unterbrochen. Es "
                              "wurde kein Formular geändert; bitte wiederholen Sie die Installation.");
    }
    os::removeTree(neu);
    QFile::remove(os::workLockFile(neu));
    return text;
}

void ZLFormularInstallationBeimStart(const QString &templateDir)
{
    if (!templateDir.isEmpty() && QFileInfo(templateDir).isDir())
        alteTeilkopienEntfernen(templateDir);
    const QString text = ZLFormularInstallationNachholen(templateDir);
    if (!text.isEmpty())
        ShowMessageDialog(nullptr, QStringLiteral("Installation der Formulare unterbrochen"), text, QStringLiteral("W"));
}

TZLFormularArchivResult ZLInstallFormularArchiv(const QString &zipFile, const QString &templateDir,
                                                bool withoutHeader, const QString &headerFolder)
{
    TZLFormularArchivResult result;
    formats::ZipReader zip;
    zip.setLimits(formats::ZipLimits::documents());
    if (!zip.open(zipFile))
        return result;
    int files = 0;
    qint64 bytes = 0;
    for (const formats::ZipEntry &entry : zip.entries()) {
        if (entry.isLink || entry.encrypted || formats::ZipReader::safeRelativePath(entry.name).isEmpty())
            return result;
        if (!entry.isDir)
            ++files;
        bytes += entry.size;
    }
    if (files == 0)
        return result;
    result.valid = true;

    const QString runDir = ZLRunDir();
    const QString tempBase = !runDir.isEmpty() ? runDir : os::tempFolder();
    const os::RunFolder staging(QStringLiteral("Formulare"), tempBase);
    if (!staging.isValid()) {
        const QString voll = NoRoomText(tempBase, bytes);
        result.errorString = QStringLiteral("Das Formulararchiv kann nicht entpackt werden. ") +
                             (voll.isEmpty() ? staging.errorString() : voll);
        return result;
    }
    const formats::ZipExtractResult extracted =
        zip.extractAll(staging.path(), formats::ExistingFiles::Overwrite);
    zip.close();
    if (!extracted.ok) {
        // The staging folder is hidden from the user: name the folder he knows.
        const QString voll = NoRoomText(tempBase, bytes);
        result.errorString = QStringLiteral("Das Formulararchiv kann nicht entpackt werden. ") +
                             (voll.isEmpty() ? extracted.errorString : voll);
        return result;
    }

    if (!ForceDirectoriesSafe(templateDir)) {
        result.errorString = QStringLiteral("Der Formularordner kann nicht angelegt werden.");
        return result;
    }
    // An installation that a crash cut short is settled first; one running on
    // another workplace right now is waited for.
    ZLFormularInstallationNachholen(templateDir);
    const QString neu = neuOrdner(templateDir);
    os::WorkLock sperre(neu);
    if (!sperre.isLocked() && !sperre.heldByOther()) {
        // The lock could not even be written: that is the folder's fault, not another workplace's.
        const QString voll = NoRoomText(templateDir, 1);
        result.errorString = QStringLiteral("Die Formulare können nicht installiert werden. ") +
                             (voll.isEmpty() ? QStringLiteral("Im Formularordner %1 kann nicht geschrieben werden.")
                                                   .arg(QDir::toNativeSeparators(templateDir))
                                             : voll) +
                             QStringLiteral(" Es wurde kein Formular geändert.");
        return result;
    }
    if (!sperre.isLocked() || QFileInfo::exists(neu)) {
        result.errorString = QStringLiteral("Die Formulare werden gerade an einem anderen Arbeitsplatz installiert. "
                                            "Bitte versuchen Sie es später erneut.");
        return result;
    }
    // The whole new set beside the old one first: a full disk or a crash here
    // leaves every template as it was.
    qint64 neueBytes = 0;
    // Made new and marked, so that a start after a crash knows it as the program's;
    // this run removes it by the identity it had when made.
    QByteArray gemacht;
    bool vorbereitet = os::makeNewPrivateDir(neu) && os::markOwnFolder(neu, &gemacht);
    for (const QString &relative : extracted.written) {
        if (!vorbereitet)
            break;
        if (withoutHeader && isZeugniskopf(relative))
            continue;
        const QString source = QDir(staging.path()).filePath(relative);
        if (!staysInside(templateDir, QDir(templateDir).filePath(relative))) {
            result.errorString = QStringLiteral("Die Datei kann nicht geschrieben werden: ") + relative;
            vorbereitet = false;
            break;
        }
        neueBytes += QFileInfo(source).size();
        if (!replaceFile(source, QDir(neu).filePath(relative))) {
            const QString voll = NoRoomText(templateDir, QFileInfo(source).size());
            result.errorString = QStringLiteral("Die Datei kann nicht geschrieben werden: ") + relative +
                                 (voll.isEmpty() ? QString() : QStringLiteral(". ") + voll);
            vorbereitet = false;
            break;
        }
        os::killPoint("formulare.vorbereiten");
    }
    QString notizFehler;
    if (vorbereitet && !(os::syncToDisk(neu) &&
                         os::writePrivateFile(QDir(neu).filePath(VollstaendigNotiz), QByteArray("1\n"), &notizFehler))) {
        const QString voll = NoRoomText(templateDir, 1);
        result.errorString = QStringLiteral("Die Formulare können nicht installiert werden. ") +
                             (voll.isEmpty() ? notizFehler : voll);
        vorbereitet = false;
    }
    if (!vorbereitet) {
        if (result.errorString.isEmpty()) {
            const QString voll = NoRoomText(templateDir, neueBytes);
            result.errorString = QStringLiteral("Der Formularordner kann nicht beschrieben werden.") +
                                 (voll.isEmpty() ? QString() : QStringLiteral(" ") + voll);
        }
        result.errorString += QStringLiteral(" Es wurde kein Formular geändert.");
        os::removeRecordedEntry(neu, gemacht);
        return result;
    }
    os::killPoint("formulare.vollstaendig");
    const QStringList fehlt = einsetzen(templateDir, &result.written);
    if (!fehlt.isEmpty())
        result.errorString = QStringLiteral("Die Datei kann nicht geschrieben werden: ") + fehlt.join(QStringLiteral(", "));
    os::removeRecordedEntry(neu, gemacht);

    const QString kopf = findStaged(staging.path(), ZeugniskopfName);
    if (!kopf.isEmpty()) {
        const QString brief = findStaged(staging.path(), BriefkopfName);
        const struct {
            QString file;
            const char *kategorie;
            QString name;
        } headers[] = {{kopf, "ZEUGNISKOPF-WPT", ZeugniskopfName}, {brief, "BRIEFKOPF-WPT", BriefkopfName}};
        bool kopfGelesen = false;
        for (const auto &header : headers) {
            if (header.file.isEmpty())
                continue;
            const QString text = FileToWPTString(header.file);
            if (text.isEmpty()) {
                result.errorString = QStringLiteral("Die Datei kann nicht gelesen werden: ") + header.name;
                continue;
            }
            if (!headerFolder.isEmpty())
                replaceFile(header.file, QDir(headerFolder).filePath(header.name));
            if (gOptions)
                gOptions->WriteDBBLB(QString::fromLatin1(header.kategorie), QStringLiteral("Standardkopf"),
                                     text);
            if (header.name == ZeugniskopfName)
                kopfGelesen = true;
        }
        // Only a header that was read is switched on; an unreadable one leaves the setting as it was.
        if (kopfGelesen) {
            // In memory too, so that a later save of the settings keeps it.
            DatabaseSettings.EigenerZeugniskopf = true;
            if (gOptions)
                gOptions->WriteDBBool(QStringLiteral("ZEUGNIS"), QStringLiteral("EigenerZeugniskopf"), true);
            result.header = true;
        }
    }
    return result;
}
