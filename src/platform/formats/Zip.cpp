/*
 * Reads, tests and unpacks ZIP archives and writes new ones through libzip. The reader's paths to
 * entry bytes run through one chunked loop that counts what really comes out, after the sizes the
 * archive states have been compared with the same limits. Unpacking turns entry names into
 * relative paths and creates folders step by step without following links. The writer only
 * collects sources until close, when libzip reads them and sends the finished archive to a
 * callback object that writes the target file. Both sides use the same rule for entry names.
 */
#include "platform/formats/Zip.h"

#include "platform/os/PrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <list>
#include <memory>
#include <zip.h>

namespace formats {

namespace {

constexpr qint64 ChunkSize = 64 * 1024;
// Unix file type bits in the upper half of the external attributes.
constexpr quint32 UnixTypeMask = 0170000;
constexpr quint32 UnixTypeLink = 0120000;

QByteArray nativePath(const QString &fileName)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(fileName).toUtf8();
#else
    return QFile::encodeName(fileName);
#endif
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// A libzip error record, released when it goes.
struct ZipError {
    zip_error_t raw;
    ZipError() { zip_error_init(&raw); }
    ~ZipError() { zip_error_fini(&raw); }
    ZipError(const ZipError &) = delete;
    ZipError &operator=(const ZipError &) = delete;
    QString text() { return QString::fromUtf8(zip_error_strerror(&raw)); }
};

QString archiveErrorText(zip_t *za)
{
    return QString::fromUtf8(zip_strerror(za));
}

// Opens the archive file for reading; on failure, error gets failure
// ("... %1 ... %2") with the file's name and libzip's reason.
zip_t *openArchive(const QString &fileName, const QString &failure, QString *error)
{
    int code = 0;
    zip_t *za = zip_open(nativePath(fileName).constData(), ZIP_RDONLY, &code);
    if (!za)
        *error = failure.arg(QDir::toNativeSeparators(fileName), zipErrorText(code));
    return za;
}

// Where libzip writes a new archive: the private writer, so that the archive is
// the user's alone from its first byte (libzip's own temporary file beside the
// target takes the umask's modes until it is renamed).
struct PrivateOutput {
    QString target;
    // Made by BEGIN_WRITE and dropped by a successful commit or by a rollback; writing, seeking,
    // telling and committing fail while it is missing.
    std::unique_ptr<os::PrivateFile> file;
    zip_error_t error;
    // Copied out of file by fail, because a rollback has already dropped file when
    // ZipWriter::close looks for the reason.
    QString failure; // the private writer's reason, in German

    explicit PrivateOutput(const QString &fileName) : target(fileName) { zip_error_init(&error); }
    ~PrivateOutput() { zip_error_fini(&error); }
    PrivateOutput(const PrivateOutput &) = delete;
    PrivateOutput &operator=(const PrivateOutput &) = delete;

    // Stores the code that libzip fetches later through ZIP_SOURCE_ERROR and returns the -1 that
    // marks a failed command, so that a case can end with one return statement.
    zip_int64_t fail(int zipCode)
    {
        zip_error_set(&error, zipCode, 0);
        if (file)
            failure = file->errorString();
        return -1;
    }

    zip_int64_t command(void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        // libzip asks this while opening. The pair of ZIP_ER_READ and ENOENT makes it take the
        // target as not existing, so together with ZIP_CREATE it starts an empty archive and does
        // not try to read an older file of that name.
        case ZIP_SOURCE_STAT:
            // A new archive: nothing is there to read.
            zip_error_set(&error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_TELL:
        case ZIP_SOURCE_REMOVE:
            return 0;
        case ZIP_SOURCE_SEEK:
            return 0;
        // The target is first touched here, when zip_close starts to write. Creating a writer and
        // adding entries leaves an older file as it was.
        case ZIP_SOURCE_BEGIN_WRITE:
            file = std::make_unique<os::PrivateFile>(target);
            if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
                return fail(ZIP_ER_TMPOPEN);
            return 0;
        case ZIP_SOURCE_WRITE: {
            const qint64 written = file ? file->write(static_cast<const char *>(data), qint64(len)) : -1;
            if (written != qint64(len))
                return fail(ZIP_ER_WRITE);
            return zip_int64_t(written);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            if (!file)
                return fail(ZIP_ER_INTERNAL);
            // data holds an offset and its origin; the helper turns them into an absolute
            // position. At position 100, a step of -40 from the current place gives 60. A negative
            // result means the helper has already filled error, so fail is called only when the
            // seek in the file itself goes wrong.
            const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(file->pos()), zip_uint64_t(file->size()),
                                                                  data, len, &error);
            if (to < 0 || !file->seek(to))
                return to < 0 ? -1 : fail(ZIP_ER_SEEK);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return file ? zip_int64_t(file->pos()) : fail(ZIP_ER_INTERNAL);
        case ZIP_SOURCE_COMMIT_WRITE:
            // A failed commit keeps file, so that a rollback after it can still cancel the
            // writing.
            if (!file || !file->commit())
                return fail(ZIP_ER_RENAME);
            file.reset();
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            if (file)
                file->cancelWriting();
            file.reset();
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, len);
        case ZIP_SOURCE_FREE:
            // The source owns this object, which ZipWriter::create made with new. This is the
            // source's last command; no member may be used after it.
            delete this;
            return 0;
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    static zip_int64_t callback(void *ud, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<PrivateOutput *>(ud)->command(data, len, cmd);
    }
};

// "./" and the like: harmless, nothing to extract.
bool isCurrentFolderName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    // Tells apart the two reasons for an empty safeRelativePath: "./." has no part but dots and is
    // passed over in silence, while "../a" has another part and is rejected.
    for (const QString &part : name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts))
        if (part != QLatin1String("."))
            return false;
    return true;
}

enum class MakeFolder { Ok, ThroughLink, Failed };

// Creates base/parts step by step without following a link, so that a link
// already in the folder cannot lead an entry out of it.
MakeFolder makeFolders(const QString &base, const QStringList &parts, QStringList *created)
{
    QString current = base;
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        const QFileInfo info(current);
        // Asked before exists, which follows the link and would report the folder behind it.
        if (info.isSymLink())
            return MakeFolder::ThroughLink;
        if (info.exists()) {
            if (!info.isDir())
                return MakeFolder::Failed;
            continue;
        }
        if (!os::makePrivateDir(current))
            return MakeFolder::Failed;
        // Parents are appended before their children; extractAll relies on this when it removes
        // the folders in reverse.
        created->append(current);
    }
    return MakeFolder::Ok;
}

// A folder inside base (or base itself) after following links.
bool insideFolder(const QString &canonicalBase, const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    // The added slash keeps siblings out: with the base /a/b, the path /a/bc begins with the same
    // characters but does not lie inside.
    return canonical == canonicalBase || canonical.startsWith(canonicalBase + QLatin1Char('/'));
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

QString entryTooLarge(const QString &name, qint64 cap)
{
    return QStringLiteral("Das Archiv wird nicht verwendet: Der Eintrag %1 wäre entpackt größer als %2 MB.")
        .arg(name, megabytes(cap));
}

QString archiveTooLarge(qint64 cap)
{
    return QStringLiteral("Das Archiv wird nicht verwendet: Es wäre entpackt größer als %1 MB.")
        .arg(megabytes(cap));
}

} // namespace

// ================================================================ reader

struct ZipReader::Impl {
    zip_t *za = nullptr;
    QByteArray data; // keeps a buffer archive's bytes alive
    QString error;
    ZipLimits limits;
    bool overLimit = false; // the last readEntry stopped at its cap
    QByteArray password;    // UTF-8; empty: none
    bool wrongPassword = false;

    void applyPassword()
    {
        if (za)
            zip_set_default_password(za, password.isEmpty() ? nullptr : password.constData());
    }

    // The stated sizes against the caps; the error or an empty text. Within
    // them, sum (when given) gets the stated sizes added up.
    QString checkStatedSizes(const QList<ZipEntry> &all, qint64 *sum = nullptr) const
    {
        // A size equal to its cap passes. With entrySize 100 and totalSize 150, entries of 90 and
        // 60 are accepted with the sum 150, while 90 and 80 are refused at 170. On refusal sum
        // keeps its old value.
        qint64 total = 0;
        for (const ZipEntry &e : all) {
            // A size beyond qint64 shows as negative.
            if (e.size < 0 || e.size > limits.entrySize)
                return entryTooLarge(e.name, limits.entrySize);
            total += e.size;
            if (total > limits.totalSize)
                return archiveTooLarge(limits.totalSize);
        }
        if (sum)
            *sum = total;
        return QString();
    }

    qint64 count() const { return za ? zip_get_num_entries(za, 0) : 0; }

    // An index whose data cannot be read still gives a default ZipEntry, so positions in entries()
    // equal libzip's indexes; test and extractAll pass their list position straight to readCapped.
    // Backslashes are turned into slashes before the folder check, so a name that ends in a
    // backslash counts as a folder too.
    ZipEntry entry(zip_uint64_t i) const
    {
        ZipEntry e;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, 0, &st) != 0)
            return e;
        const char *name = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
        e.name = QString::fromUtf8(name ? name : "").replace(QLatin1Char('\\'), QLatin1Char('/'));
        e.isDir = e.name.endsWith(QLatin1Char('/'));
        if (st.valid & ZIP_STAT_SIZE)
            e.size = qint64(st.size);
        if (st.valid & ZIP_STAT_COMP_SIZE)
            e.compressedSize = qint64(st.comp_size);
        if (st.valid & ZIP_STAT_MTIME)
            e.modified = QDateTime::fromSecsSinceEpoch(qint64(st.mtime));
        if (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
            e.encrypted = st.encryption_method != ZIP_EM_NONE;
        // The upper 16 bits hold the Unix mode only when the entry was made on Unix. Attributes of
        // 0xA1ED0000 give the mode 0120755 in octal; masked with UnixTypeMask it is 0120000, a
        // link.
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX)
            e.isLink = ((attributes >> 16) & UnixTypeMask) == UnixTypeLink;
        return e;
    }

    // Streams one entry to sink in chunks; false with error set on failure, when
    // sink returns false or when the entry gives more than cap bytes (overLimit).
    bool readEntry(zip_uint64_t i, const std::function<bool(const char *, qint64)> &sink, qint64 cap)
    {
        overLimit = false;
        wrongPassword = false;
        zip_file_t *zf = zip_fopen_index(za, i, 0);
        if (!zf) {
            const int code = zip_error_code_zip(zip_get_error(za));
            wrongPassword = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD;
            error = QStringLiteral("Der Eintrag %1 kann nicht gelesen werden: %2")
                        .arg(entry(i).name, archiveErrorText(za));
            return false;
        }
        QByteArray buffer(ChunkSize, Qt::Uninitialized);
        bool ok = true;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0) {
                // AES checks the password only by two bytes; a wrong one that
                // passes them fails the authentication code here.
                const int code = zip_error_code_zip(zip_file_get_error(zf));
                wrongPassword = code == ZIP_ER_WRONGPASSWD ||
                                (code == ZIP_ER_CRC && entry(i).encrypted);
                error = QStringLiteral("Der Eintrag %1 ist beschädigt: %2")
                            .arg(entry(i).name, QString::fromUtf8(zip_file_strerror(zf)));
                ok = false;
                break;
            }
            if (n == 0)
                break;
            // The stated size may lie; the bytes themselves are counted.
            if (qint64(n) > cap) {
                overLimit = true;
                ok = false;
                break;
            }
            cap -= n;
            // A sink that stops the reading leaves error untouched, so the sink or its caller has
            // to state the reason.
            if (!sink(buffer.constData(), qint64(n))) {
                ok = false;
                break;
            }
        }
        zip_fclose(zf);
        return ok;
    }

    // Reads entry i within the caps, `used` bytes of the archive's budget gone.
    bool readCapped(zip_uint64_t i, qint64 used, const std::function<bool(const char *, qint64)> &sink)
    {
        // The tighter cap rules. With totalSize 1000, 900 bytes used and entrySize 300, only 100
        // more bytes may come, and exceeding them is reported as the archive's limit. With 200
        // used, 800 are left, so the entry's own 300 decides and the message names the entry.
        const qint64 left = limits.totalSize - used;
        const bool ok = readEntry(i, sink, qMin(limits.entrySize, left));
        if (overLimit)
            error = limits.entrySize <= left ? entryTooLarge(entry(i).name, limits.entrySize)
                                             : archiveTooLarge(limits.totalSize);
        return ok;
    }
};

ZipReader::ZipReader() : d(std::make_unique<Impl>()) {}

ZipReader::~ZipReader()
{
    close();
}

bool ZipReader::open(const QString &fileName)
{
    close();
    d->za = openArchive(fileName, QStringLiteral("Das Archiv %1 kann nicht geöffnet werden: %2"), &d->error);
    // The password may be set before or after opening: without an archive applyPassword does
    // nothing, and here the stored one is given to the new handle. An empty password becomes a
    // null pointer, which takes libzip's default away.
    d->applyPassword();
    return d->za != nullptr;
}

bool ZipReader::openData(const QByteArray &data)
{
    close();
    d->data = data;
    ZipError error;
    zip_source_t *source =
        zip_source_buffer_create(d->data.constData(), zip_uint64_t(d->data.size()), 0, &error.raw);
    if (source)
        d->za = zip_open_from_source(source, ZIP_RDONLY, &error.raw);
    if (!d->za) {
        // zip_open_from_source takes the source over only on success; after a failure it still
        // belongs to this method. It is freed before the bytes it points to are cleared.
        if (source)
            zip_source_free(source);
        d->error = QStringLiteral("Das Archiv kann nicht gelesen werden: %1").arg(error.text());
        d->data.clear();
    }
    d->applyPassword();
    return d->za != nullptr;
}

void ZipReader::close()
{
    // The archive goes first, because one opened from a buffer still points into data. Limits,
    // password and the last error text outlive the closing, so the first two also apply to the
    // next archive.
    if (d->za)
        zip_discard(d->za);
    d->za = nullptr;
    d->data.clear();
}

bool ZipReader::isOpen() const
{
    return d->za != nullptr;
}

QString ZipReader::errorString() const
{
    return d->error;
}

void ZipReader::setLimits(const ZipLimits &limits)
{
    d->limits = limits;
}

ZipLimits ZipReader::limits() const
{
    return d->limits;
}

void ZipReader::setPassword(const QString &password)
{
    d->password = password.toUtf8();
    d->applyPassword();
}

bool ZipReader::wrongPassword() const
{
    return d->wrongPassword;
}

QString ZipReader::comment() const
{
    if (!d->za)
        return QString();
    int length = 0;
    const char *text = zip_get_archive_comment(d->za, &length, ZIP_FL_ENC_GUESS);
    return text ? QString::fromUtf8(text, length) : QString();
}

QList<ZipEntry> ZipReader::entries() const
{
    QList<ZipEntry> list;
    for (qint64 i = 0; i < d->count(); ++i)
        list.append(d->entry(zip_uint64_t(i)));
    return list;
}

// Takes the first file entry of exactly this name; entry names are compared in their form with
// forward slashes. An empty entry is a success with an empty result, so only ok tells it from a
// failure. A closed archive counts no entries and is reported as not containing the name.
QByteArray ZipReader::read(const QString &entryName, bool *ok)
{
    QByteArray out;
    bool found = false;
    bool success = false;
    // Cleared here as well, because the search may end before readEntry, which otherwise clears
    // it, is reached.
    d->wrongPassword = false;
    for (qint64 i = 0; i < d->count() && !found; ++i) {
        const ZipEntry e = d->entry(zip_uint64_t(i));
        if (e.name != entryName || e.isDir)
            continue;
        found = true;
        const QString tooLarge = d->checkStatedSizes({e});
        if (!tooLarge.isEmpty()) {
            d->error = tooLarge;
            break;
        }
        // Read at the speed of inflate: the buffer grows once to the stated size (within the
        // cap; the bytes themselves are counted all the same).
        out.reserve(qMin(e.size, d->limits.entrySize));
        success = d->readCapped(zip_uint64_t(i), 0, [&out](const char *p, qint64 n) {
            out.append(p, n);
            return true;
        });
    }
    if (!found)
        d->error = QStringLiteral("Das Archiv enthält keinen Eintrag %1.").arg(entryName);
    // Bytes that came before the failure are dropped, so a damaged entry never gives a partial
    // result.
    if (!success)
        out.clear();
    if (ok)
        *ok = success;
    return out;
}

// Unpacks the file entries in turn and throws the bytes away; reading to the end makes libzip
// compare the checksums. The first failure ends the test. done counts real bytes and serves both
// as progress and as the part of the archive's limit already used, while total is the sum of the
// stated sizes.
bool ZipReader::test(const ZipProgress &progress)
{
    if (!d->za) {
        d->error = QStringLiteral("Es ist kein Archiv geöffnet.");
        return false;
    }
    qint64 total = 0;
    const QList<ZipEntry> all = entries();
    if (const QString tooLarge = d->checkStatedSizes(all, &total); !tooLarge.isEmpty()) {
        d->error = tooLarge;
        return false;
    }
    qint64 done = 0;
    for (qint64 i = 0; i < all.size(); ++i) {
        if (all.at(i).isDir)
            continue;
        const bool ok = d->readCapped(zip_uint64_t(i), done, [&](const char *, qint64 n) {
            done += n;
            if (progress && !progress(done, total)) {
                d->error = QStringLiteral("Abgebrochen.");
                return false;
            }
            return true;
        });
        if (!ok)
            return false;
    }
    return true;
}

// Rebuilds the name from its parts and leaves out empty ones and single dots: ".\a//b.txt" becomes
// "a/b.txt". An absolute name, a drive letter or a ".." anywhere gives an empty result, so
// "a/../b" is refused although it would stay inside. "./" gives an empty result too; a caller that
// must tell the two apart asks isCurrentFolderName. The writer passes its new names through here
// as well, so a trailing slash is lost there.
QString ZipReader::safeRelativePath(const QString &entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return QString();
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return QString(); // drive letter
    QStringList parts;
    const QStringList raw = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : raw) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return QString();
        for (QChar ch : part) {
            // Besides a drive, a colon can name a second stream of a file on NTFS, so it is
            // refused in every part and not just at the start of the name.
            if (ch.unicode() < 0x20 || ch == QLatin1Char(':'))
                return QString();
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// Works in the archive's order: each entry's name is checked, its folders are made, its bytes go
// into a private file, and that file is committed. A problem with one entry is noted and the next
// one follows; only a cancel or a broken size limit ends the loop. Rejected names, skipped files
// and written files are reported in separate lists, with written and skipped holding relative
// paths and rejected the names as the archive gives them.
ZipExtractResult ZipReader::extractAll(const QString &folder, ExistingFiles existing,
                                       const ZipProgress &progress)
{
    ZipExtractResult result;
    if (!d->za) {
        result.errorString = QStringLiteral("Es ist kein Archiv geöffnet.");
        return result;
    }
    const QString base = QDir(folder).absolutePath();
    if (!os::makePrivateDir(base)) {
        result.errorString =
            QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(base));
        return result;
    }
    const QList<ZipEntry> all = entries();
    qint64 total = 0;
    if (const QString tooLarge = d->checkStatedSizes(all, &total); !tooLarge.isEmpty()) {
        result.errorString = d->error = tooLarge;
        return result;
    }
    // Feeds the progress only. It also grows by the stated size of skipped files, so that it can
    // still reach total, whereas expanded must not, since skipped files use up none of the limit.
    qint64 done = 0;
    qint64 expanded = 0; // bytes really given, against the archive's cap
    QStringList errors;
    QStringList createdFolders, newFiles;
    bool overLimit = false;
    const auto cannotWrite = [&errors, &result](const QString &target, const os::PrivateFile &out) {
        result.diskFull = result.diskFull || out.diskFull();
        errors.append(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                          .arg(QDir::toNativeSeparators(target), out.errorString()));
    };

    for (qint64 i = 0; i < all.size() && !result.cancelled && !overLimit; ++i) {
        const ZipEntry &e = all.at(i);
        const QString rel = safeRelativePath(e.name);
        // What passes with an empty path is a plain dot folder, which the next test drops without
        // a message.
        if (e.isLink || (rel.isEmpty() && !isCurrentFolderName(e.name))) {
            result.rejected.append(e.name);
            continue;
        }
        if (rel.isEmpty())
            continue;
        const QString target = base + QLatin1Char('/') + rel;
        const QStringList parts = rel.split(QLatin1Char('/'));
        // For a file only the folders above it are made: "a/b/c.txt" needs a and a/b, while a
        // folder entry makes all its parts.
        const MakeFolder made =
            makeFolders(base, e.isDir ? parts : parts.mid(0, parts.size() - 1), &createdFolders);
        if (made == MakeFolder::ThroughLink) {
            result.rejected.append(e.name);
            continue;
        }
        if (made == MakeFolder::Failed) {
            errors.append(QStringLiteral("Der Ordner für %1 kann nicht angelegt werden.").arg(rel));
            continue;
        }
        if (e.isDir)
            continue;

        const QFileInfo targetInfo(target);
        // exists follows links and is false for one that leads nowhere, so the link itself is
        // asked about too.
        const bool existed = targetInfo.exists() || targetInfo.isSymLink();
        if (existed) {
            if (existing == ExistingFiles::Skip) {
                result.skipped.append(rel);
                done += e.size;
                continue;
            }
            // Reached only when existing files may be replaced. A link or a folder standing in the
            // file's place is left alone and the entry is rejected.
            if (targetInfo.isSymLink() || targetInfo.isDir()) {
                result.rejected.append(e.name);
                continue;
            }
        }

        os::PrivateFile out(target);
        if (!out.open(QIODevice::WriteOnly) || !os::makePrivateFile(out)) {
            cannotWrite(target, out);
            continue;
        }
        // readCapped returns the same false for a failed write, a cancel and a damaged entry. This
        // flag, result.cancelled and d->overLimit tell them apart afterwards, and each leads to
        // its own message.
        bool writeFailed = false;
        const bool ok = d->readCapped(zip_uint64_t(i), expanded, [&](const char *p, qint64 n) {
            if (out.write(p, n) != n) {
                writeFailed = true;
                return false;
            }
            expanded += n;
            done += n;
            // A cancel at the last chunk still drops the current file, because its commit would
            // come later. Files committed before it stay on disk and in result.written.
            if (progress && !progress(done, total)) {
                result.cancelled = true;
                return false;
            }
            return true;
        });
        if (!ok) {
            out.cancelWriting();
            if (d->overLimit) {
                overLimit = true;
                // Replaces the messages collected so far, since the archive is now refused as a
                // whole and not entry by entry.
                errors = QStringList{d->error};
            } else if (writeFailed)
                cannotWrite(target, out);
            else if (!result.cancelled)
                errors.append(d->error);
            continue;
        }
        if (!out.commit()) {
            cannotWrite(target, out);
            continue;
        }
        if (e.modified.isValid()) {
            // Written without the private writer: only the time of the file just
            // written privately is set.
            QFile stamp(target);
            // ReadWrite keeps the content, where WriteOnly alone would empty the file. If this
            // open fails, the file just keeps its present time and no error is noted.
            if (stamp.open(QIODevice::ReadWrite))
                stamp.setFileTime(e.modified, QFileDevice::FileModificationTime);
        }
        result.written.append(rel);
        // Only paths that were free before are noted, so the removal after a broken limit deletes
        // no path at which the user already had a file.
        if (!existed)
            newFiles.append(target);
    }

    if (overLimit) {
        // The archive lied about its sizes: none of its new files and folders stays.
        for (const QString &file : std::as_const(newFiles))
            QFile::remove(file);
        // In reverse order the children go before their parents. rmdir takes empty folders only,
        // so one that holds anything else stays.
        for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
            QDir().rmdir(*it);
        result.written.clear();
        result.ok = false;
        result.errorString = d->error = errors.join(QLatin1Char('\n'));
        return result;
    }
    if (!result.rejected.isEmpty())
        errors.prepend(QStringLiteral("Unzulässige Einträge wurden nicht entpackt: %1")
                           .arg(result.rejected.join(QStringLiteral(", "))));
    if (result.cancelled)
        errors.prepend(QStringLiteral("Das Entpacken wurde abgebrochen."));
    // Skipped files do not spoil ok, whereas rejected entries and a cancel do, because each of
    // them has put a line into errors above.
    result.ok = errors.isEmpty();
    result.errorString = errors.join(QLatin1Char('\n'));
    d->error = result.errorString;
    return result;
}

// ================================================================ writer

struct ZipWriter::Impl {
    zip_t *za = nullptr;
    QString fileName;
    QString comment;
    bool hasComment = false;
    int level = 6;
    QByteArray password; // UTF-8; empty: entries stored without encryption
    // Only zero or not zero matters, to choose writeEmptyArchive in close. An entry that replaces
    // one of the same name is counted again.
    int entryCount = 0;
    // A list does not move its elements when it grows, so the references taken in addData hold.
    // The bytes must stay unchanged until the archive is closed or discarded.
    std::list<QByteArray> buffers; // libzip reads them at close
    PrivateOutput *output = nullptr; // owned by the archive's source
    QString error;

    bool checkOpen()
    {
        if (za)
            return true;
        error = QStringLiteral("Es wird kein Archiv geschrieben.");
        return false;
    }

    // The safe relative name of a new entry, or empty with error set (no archive
    // open, or an unsafe name).
    QString newEntryName(const QString &entryName)
    {
        if (!checkOpen())
            return QString();
        const QString rel = ZipReader::safeRelativePath(entryName);
        if (rel.isEmpty())
            error = QStringLiteral("Unzulässiger Eintragsname: %1").arg(entryName);
        return rel;
    }

    // Lets go of the archive being written and of the bytes kept for it.
    void release(bool discardArchive)
    {
        // zip_close frees the archive when it succeeds, and a discard after that would free it
        // twice; hence the flag. Discarding frees the archive's source and through it the
        // PrivateOutput, so output is only set to null here. The buffers go last, because the
        // archive's sources point into them.
        if (za && discardArchive)
            zip_discard(za);
        za = nullptr;
        output = nullptr;
        buffers.clear();
    }

    bool finishEntry(zip_int64_t index, const QDateTime &modified)
    {
        // Level 0 stores the bytes as they are; 1 to 9 go to deflate as its level.
        const zip_int32_t method = level <= 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(za, zip_uint64_t(index), method, zip_uint32_t(qBound(0, level, 9))) !=
            0) {
            error = archiveErrorText(za);
            return false;
        }
        if (modified.isValid())
            zip_file_set_mtime(za, zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0);
        if (!password.isEmpty() &&
            zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_AES_256, password.constData()) != 0) {
            error = QStringLiteral("Der Eintrag kann nicht verschlüsselt werden: %1").arg(archiveErrorText(za));
            return false;
        }
        ++entryCount;
        return true;
    }

    // Adds the entry with the bytes of source (taken over in any case).
    bool add(const QString &entryName, zip_source_t *source, const QDateTime &modified)
    {
        // With ZIP_FL_OVERWRITE a second entry of the same name replaces the first. After success
        // the source belongs to the archive, so it is freed here only on failure and must not be
        // touched once finishEntry runs.
        const zip_int64_t index =
            zip_file_add(za, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            error = QStringLiteral("Der Eintrag %1 kann nicht angelegt werden: %2")
                        .arg(entryName, archiveErrorText(za));
            zip_source_free(source);
            return false;
        }
        return finishEntry(index, modified);
    }

    // An archive without entries: libzip writes no file at all, so the end
    // record (with the comment) is written here.
    bool writeEmptyArchive()
    {
        // The record is four signature bytes, sixteen zero bytes, a two-byte comment length with
        // the low byte first, and the comment. For a comment of 300 bytes, which is 0x012C, the
        // length bytes are 2C and 01. The field holds at most 65535, so the text is cut there;
        // without a comment the file has 22 bytes.
        QByteArray bytes("PK\x05\x06", 4);
        bytes.append(16, '\0');
        const QByteArray text = comment.toUtf8().left(0xFFFF);
        bytes.append(char(text.size() & 0xFF));
        bytes.append(char((text.size() >> 8) & 0xFF));
        bytes.append(text);
        os::PrivateFile out(fileName);
        if (!out.open(QIODevice::WriteOnly) || !os::makePrivateFile(out) || out.write(bytes) != bytes.size()
            || !out.commit()) {
            error = QStringLiteral("Das Archiv %1 kann nicht geschrieben werden: %2")
                        .arg(QDir::toNativeSeparators(fileName), out.errorString());
            return false;
        }
        return true;
    }
};

ZipWriter::ZipWriter() : d(std::make_unique<Impl>()) {}

ZipWriter::~ZipWriter()
{
    discard();
}

bool ZipWriter::create(const QString &fileName)
{
    // An archive still being written is given up first, and no file comes of it. The new one
    // exists only in memory until close, so an unwritable target shows up there and not here.
    discard();
    auto *output = new PrivateOutput(fileName);
    ZipError error;
    zip_source_t *source = zip_source_function_create(&PrivateOutput::callback, output, &error.raw);
    if (!source) {
        // Without a source nothing owns the output yet. Once the source exists, freeing it deletes
        // the output through ZIP_SOURCE_FREE, and a delete here would be a second one.
        delete output;
        d->error = QStringLiteral("Das Archiv %1 kann nicht angelegt werden: %2")
                       .arg(QDir::toNativeSeparators(fileName), error.text());
        return false;
    }
    d->za = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error.raw);
    if (!d->za) {
        zip_source_free(source); // frees the output too
        d->error = QStringLiteral("Das Archiv %1 kann nicht angelegt werden: %2")
                       .arg(QDir::toNativeSeparators(fileName), error.text());
        return false;
    }
    d->output = output;
    d->fileName = fileName;
    // The comment belongs to one archive, so setComment has to follow create. Compression level
    // and password stay as they were set and also apply to later archives.
    d->comment.clear();
    d->hasComment = false;
    d->entryCount = 0;
    return true;
}

void ZipWriter::setComment(const QString &comment)
{
    d->comment = comment;
    d->hasComment = true;
}

void ZipWriter::setCompressionLevel(int level)
{
    d->level = qBound(0, level, 9);
}

void ZipWriter::setPassword(const QString &password)
{
    // finishEntry reads the password when an entry is added, so a change affects later entries
    // only.
    d->password = password.toUtf8();
}

bool ZipWriter::encryptionSupported()
{
    return zip_encryption_method_supported(ZIP_EM_AES_256, 1) != 0;
}

bool ZipWriter::addData(const QString &entryName, const QByteArray &data, const QDateTime &modified)
{
    const QString rel = d->newEntryName(entryName);
    if (rel.isEmpty())
        return false;
    // The source gets a pointer and libzip reads the bytes only in close, long after the caller's
    // array may be gone. The copy in buffers keeps them alive until then.
    d->buffers.push_back(data);
    const QByteArray &kept = d->buffers.back();
    ZipError error;
    zip_source_t *source = zip_source_buffer_create(kept.constData(), zip_uint64_t(kept.size()), 0, &error.raw);
    if (!source) {
        d->error = error.text();
        return false;
    }
    return d->add(rel, source, modified.isValid() ? modified : QDateTime::currentDateTime());
}

bool ZipWriter::addFile(const QString &entryName, const QString &sourceFile)
{
    const QString rel = d->newEntryName(entryName);
    if (rel.isEmpty())
        return false;
    const QFileInfo info(sourceFile);
    if (!info.isFile() || !info.isReadable()) {
        d->error = QStringLiteral("Die Datei %1 kann nicht gelesen werden.")
                       .arg(QDir::toNativeSeparators(sourceFile));
        return false;
    }
    ZipError error;
    // Start 0 and length -1 mean the whole file. Its content is read during close, so the file has
    // to stay in place until then, and a read error after this point is reported by close.
    zip_source_t *source =
        zip_source_file_create(nativePath(info.absoluteFilePath()).constData(), 0, -1, &error.raw);
    if (!source) {
        d->error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                       .arg(QDir::toNativeSeparators(sourceFile), error.text());
        return false;
    }
    return d->add(rel, source, info.lastModified());
}

bool ZipWriter::addDirectory(const QString &entryName)
{
    const QString rel = d->newEntryName(entryName);
    if (rel.isEmpty())
        return false;
    // The safe name has lost its trailing slash; zip_dir_add puts one back, which marks the entry
    // as a folder. Unlike zip_file_add above, it is called without the overwrite flag, so a folder
    // name that is already in the archive is an error.
    if (zip_dir_add(d->za, rel.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0) {
        d->error =
            QStringLiteral("Der Ordner %1 kann nicht angelegt werden: %2").arg(rel, archiveErrorText(d->za));
        return false;
    }
    ++d->entryCount;
    return true;
}

// Returns the number of files added, without the folders, or -1. After -1, the entries added so
// far remain in the open archive, and the caller decides whether to discard it. prefix is put
// before the path as it stands: "daten/" and "a.txt" give "daten/a.txt", while "daten" would give
// "datena.txt".
int ZipWriter::addFolder(const QString &folder, const QString &prefix)
{
    if (!d->checkOpen())
        return -1;
    const QDir dir(folder);
    if (!dir.exists()) {
        d->error = QStringLiteral("Der Ordner %1 existiert nicht.").arg(QDir::toNativeSeparators(folder));
        return -1;
    }
    QStringList dirs;
    QStringList files;
    QDirIterator it(dir.absolutePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        // Files below a linked folder are skipped too.
        const QString rel = dir.relativeFilePath(info.absoluteFilePath());
        if (info.isDir())
            dirs.append(rel);
        else if (info.isFile())
            files.append(rel);
    }
    // The iterator's order depends on the file system; sorting makes it repeatable and puts a
    // folder before those inside it, as "a" sorts before "a/b".
    dirs.sort();
    files.sort();
    const QString canonicalBase = QFileInfo(dir.absolutePath()).canonicalFilePath();
    for (const QString &rel : std::as_const(dirs)) {
        if (!insideFolder(canonicalBase, dir.absoluteFilePath(rel)))
            continue;
        if (!addDirectory(prefix + rel))
            return -1;
    }
    int count = 0;
    for (const QString &rel : std::as_const(files)) {
        // Links were left out above, so the folder that holds the file is what can still lead
        // elsewhere. Its resolved path must lie in the resolved base, or the file is passed over
        // without an error.
        if (!insideFolder(canonicalBase, QFileInfo(dir.absoluteFilePath(rel)).absolutePath()))
            continue;
        if (!addFile(prefix + rel, dir.absoluteFilePath(rel)))
            return -1;
        ++count;
    }
    return count;
}

namespace {

// Shared by the two callbacks below during one zip_close: onProgress notes the caller's wish to
// stop, and onCancel hands it to libzip.
struct CloseState {
    const std::function<bool(int)> *progress = nullptr;
    bool cancelled = false;
};

void onProgress(zip_t *, double fraction, void *ud)
{
    auto *state = static_cast<CloseState *>(ud);
    // The fraction from 0 to 1 becomes thousandths, so 0.25 is reported as 250. After a cancel the
    // caller's function is not called again.
    if (!state->cancelled && state->progress && *state->progress && !(*state->progress)(int(fraction * 1000)))
        state->cancelled = true;
}

int onCancel(zip_t *, void *ud)
{
    return static_cast<CloseState *>(ud)->cancelled ? 1 : 0;
}

} // namespace

// Writes the archive that was only collected until now. Without entries the file is made by
// writeEmptyArchive and progress is not called. Once an archive was open, it is gone afterwards
// whether this succeeds or fails, so a new attempt starts with create.
bool ZipWriter::close(const std::function<bool(int)> &progress)
{
    if (!d->checkOpen())
        return false;
    if (d->entryCount == 0) {
        d->release(true);
        return d->writeEmptyArchive();
    }
    if (d->hasComment) {
        const QByteArray text = d->comment.toUtf8();
        // The size is tested before the cast to 16 bits, which would turn 65536 into 0.
        if (text.size() > 0xFFFF ||
            zip_set_archive_comment(d->za, text.constData(), zip_uint16_t(text.size())) != 0) {
            d->error = QStringLiteral("Der Archivkommentar kann nicht gesetzt werden.");
            discard();
            return false;
        }
    }
    // Lives on the stack, while libzip keeps its address. Both ways out below let go of the
    // archive before this method returns.
    CloseState state;
    state.progress = &progress;
    if (progress) {
        zip_register_progress_callback_with_state(d->za, 0.01, onProgress, nullptr, &state);
        zip_register_cancel_callback_with_state(d->za, onCancel, nullptr, &state);
    }
    // After a failure the archive is still open and output still valid, so the reason is read from
    // them first and release discards them afterwards.
    if (zip_close(d->za) != 0) {
        // The private writer's reason (a full disk in German) before libzip's.
        const QString reason = d->output && !d->output->failure.isEmpty() ? d->output->failure
                                                                           : archiveErrorText(d->za);
        d->error = state.cancelled ? QStringLiteral("Abgebrochen.")
                                   : QStringLiteral("Das Archiv %1 kann nicht geschrieben werden: %2")
                                         .arg(QDir::toNativeSeparators(d->fileName), reason);
        d->release(true);
        return false;
    }
    d->release(false); // zip_close has freed it
    return true;
}

void ZipWriter::discard()
{
    // Frees the archive without writing it. Without an open archive this does nothing more than
    // clear the fields, so create and the destructor can call it at any time.
    d->release(true);
}

QString ZipWriter::errorString() const
{
    return d->error;
}

} // namespace formats
