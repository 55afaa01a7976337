#pragma once
// Downloads from the maker's servers: an HTTP interface (HTTPS only; plain HTTP
// only to a loopback address), the server's base address, the update check and
// the checks that keep names from the server or the user out of paths and URLs.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

struct TZLHttpReply {
    bool ok = false;
    int status = 0; // HTTP status, 0 when no answer came
    QByteArray data;
    QString errorString;
    bool cancelled = false;
};

// Called with bytes received and bytes expected (-1 unknown); false cancels.
using TZLHttpProgress = std::function<bool(qint64 received, qint64 total)>;

class TZLDownloader {
public:
    virtual ~TZLDownloader();
    virtual TZLHttpReply get(const QUrl &url, const TZLHttpProgress &progress = {}) = 0;
};

// Through QNetworkAccessManager, waiting in a local event loop; refuses every
// address ZLIsAllowedUrl refuses, also as a redirect target.
class TZLHttpDownloader : public TZLDownloader {
public:
    TZLHttpReply get(const QUrl &url, const TZLHttpProgress &progress = {}) override;

    // Largest answer taken (bytes) and the time without any data before giving up.
    qint64 maxSize = qint64(512) * 1024 * 1024;
    int idleTimeoutMs = 30000;
};

// The downloader in use; tests may install their own (not owned, nullptr restores).
TZLDownloader &ZLDownloader();
void ZLSetDownloader(TZLDownloader *downloader);

// HTTPS, or HTTP to 127.0.0.1 / ::1 / localhost.
bool ZLIsAllowedUrl(const QUrl &url);

// The download server's base address with trailing "/": setup.ini, section
// "SETUP", key "Downloadserver"; a default when missing or not allowed.
QUrl ZLDownloadServer();
// The maker's pages opened in the browser.
QString ZLDownloadPageUrl();
QString ZLNewsPageUrl();
QString ZLRemoteSupportPageUrl();
QString ZLHelpSiteUrl();
QString ZLFormsPageUrl();
// The manual on the download server.
QString ZLManualUrl();

// Letters, digits, "-" and "_" only, not empty.
bool ZLIsPlainWebName(const QString &text);
// A file name from the server's list: a plain name and the extension "zip" or "zlz".
bool ZLIsPlainArchiveName(const QString &fileName);

// --- update check
// The newest version named in the update control file ("Version=7.6.7.0"); empty when none.
QString ZLUpdateVersionFromControlFile(const QByteArray &content);
// <0, 0, >0 like a comparison of the dotted numbers; missing parts count as 0.
int ZLCompareVersions(const QString &a, const QString &b);

// One line of the template list: shown name, archive file name, ticked at first.
struct TZLFormularlisteEintrag {
    QString Name;
    QString FileName;
    bool Checked = false;
};
// Lines "name;unused;file;1"; lines without a usable name or file are left out.
QList<TZLFormularlisteEintrag> ZLParseFormularliste(const QByteArray &content);

class QWidget;
// A download with a progress window that has "Abbrechen" (shown after a moment).
TZLHttpReply ZLDownloadWithProgress(QWidget *owner, const QUrl &url, const QString &labelText);
