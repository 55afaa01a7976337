#pragma once
// ZIP archives: reading from a file or a memory buffer, listing, testing, safe
// extraction into a folder, and writing with a comment and a compression level.
// Entry names use "/" and are UTF-8; a "\" in a stored name counts as "/".
// Entries may be AES-256 encrypted; passwords are taken as UTF-8.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace formats {

struct ZipEntry {
    QString name;    // as stored, "\" turned into "/"
    qint64 size = 0; // uncompressed
    qint64 compressedSize = 0;
    QDateTime modified;
    bool isDir = false;
    bool isLink = false; // a symbolic link (Unix attributes)
    bool encrypted = false;
};

// What to do with a file that already exists in the target folder.
enum class ExistingFiles { Skip, Overwrite };

struct ZipExtractResult {
    bool ok = false; // false: an unsafe entry, a read or write error, or cancelled
    bool cancelled = false;
    bool diskFull = false; // a file found no room on the disk
    QStringList written;  // relative paths of the files written
    QStringList skipped;  // relative paths left alone because they exist
    QStringList rejected; // entries refused: absolute, "..", links, bad names
    QString errorString;
};

// Caps on what an archive expands to, checked on the sizes the archive states and
// again on the bytes it really gives. An archive beyond them is refused with a
// message that says so, before anything of it is written or returned. One rule
// for every archive read: each kind has its caps, sized far beyond what a school
// puts into it; a reader of a file from outside sets the caps of its kind.
struct ZipLimits {
    qint64 entrySize = qint64(2) << 30; // one entry: backups of a large school database
    qint64 totalSize = qint64(8) << 30; // all entries together
    // Backups of a school (the default).
    static ZipLimits backups() { return {}; }
    // Report-card files: one table of report cards, a whole school year of a large school at most.
    static ZipLimits reportCardFiles() { return {qint64(512) << 20, qint64(1) << 30}; }
    // Archives of documents and templates, spreadsheets and grade archives: far smaller.
    static ZipLimits documents() { return {qint64(32) << 20, qint64(512) << 20}; }
};

// Called with bytes done and bytes in all; false cancels.
using ZipProgress = std::function<bool(qint64 done, qint64 total)>;

class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    bool open(const QString &fileName);
    // Keeps its own (shared) copy of the bytes; resource data can be passed as is.
    bool openData(const QByteArray &data);
    void close();
    bool isOpen() const;
    QString errorString() const;

    // The caps for everything read from now on.
    void setLimits(const ZipLimits &limits);
    ZipLimits limits() const;

    // The password for encrypted entries from now on (also across open()).
    void setPassword(const QString &password);

    QString comment() const;
    QList<ZipEntry> entries() const;
    // The bytes of the entry of exactly this name; empty and errorString set
    // when it cannot be read (a wrong or missing password included).
    QByteArray read(const QString &entryName, bool *ok = nullptr);
    // True when the last failed read failed for want of the right password.
    bool wrongPassword() const;
    // Reads every entry to its end (checks the CRC); false at the first failure.
    bool test(const ZipProgress &progress = ZipProgress());

    // Extracts every entry below folder (created when missing). An entry with an
    // absolute path, a ".." step, a drive letter or a link type is refused and
    // nothing is written for it; result.ok is then false, the safe entries are
    // still written. Files are written completely or not at all. An archive
    // beyond the limits is refused as a whole: what it wrote so far is removed.
    ZipExtractResult extractAll(const QString &folder, ExistingFiles existing = ExistingFiles::Skip,
                                const ZipProgress &progress = ZipProgress());

    // The relative path an entry would get, or empty when the name is unsafe.
    static QString safeRelativePath(const QString &entryName);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter(); // discards an archive that was not closed
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Starts a new archive; an existing file is replaced only when close() succeeds.
    bool create(const QString &fileName);
    void setComment(const QString &comment);
    // 0 stores, 1 fastest to 9 smallest; default 6.
    void setCompressionLevel(int level);
    // Every entry added from now on is AES-256 encrypted with this password;
    // empty: stored without encryption.
    void setPassword(const QString &password);
    // Whether this build can write AES-256 entries.
    static bool encryptionSupported();

    bool addData(const QString &entryName, const QByteArray &data, const QDateTime &modified = QDateTime());
    // The file is read when the archive is closed.
    bool addFile(const QString &entryName, const QString &sourceFile);
    bool addDirectory(const QString &entryName);
    // Adds the folder's files and sub-folders below prefix ("" or "name/"),
    // links left out. The count of files added, -1 on failure.
    int addFolder(const QString &folder, const QString &prefix);

    // Writes the archive. progress gets per-mille of the work; false cancels,
    // which leaves no file behind.
    bool close(const std::function<bool(int perMille)> &progress = {});
    void discard();
    QString errorString() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace formats
