#include "app/ZLFormularArchiv.h"
#include "platform/os/PrivateFiles.h"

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
#include <QTemporaryDir>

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

} // namespace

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

    const QString tempBase = gProg && !gProg->TMPDir.isEmpty() ? gProg->TMPDir : QDir::tempPath();
    QTemporaryDir staging(QDir(tempBase).filePath(QStringLiteral("Formulare-XXXXXX")));
    if (!staging.isValid()) {
        result.errorString = staging.errorString();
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
    for (const QString &relative : extracted.written) {
        if (withoutHeader && isZeugniskopf(relative))
            continue;
        const QString target = QDir(templateDir).filePath(relative);
        if (!staysInside(templateDir, target) ||
            !replaceFile(QDir(staging.path()).filePath(relative), target)) {
            const QString voll = NoRoomText(templateDir, QFileInfo(QDir(staging.path()).filePath(relative)).size());
            result.errorString = QStringLiteral("Die Datei kann nicht geschrieben werden: ") + relative +
                                 (voll.isEmpty() ? QString() : QStringLiteral(". ") + voll);
            continue;
        }
        ++result.written;
    }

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
