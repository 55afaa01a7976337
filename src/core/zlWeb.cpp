/*
 * Fetches files over HTTP and interprets the small text lists that come with them. Requests go
 * through the downloader returned by ZLDownloader, which is either the installed one or a shared
 * standard one; the standard one blocks its caller in a local event loop until the reply ends.
 * ZLIsAllowedUrl is the common gate for the configured server, the request, its redirects and the
 * final address. The parsers drop what they cannot use instead of reporting it, so callers see an
 * empty or shorter result.
 */
#include "core/zlWeb.h"

#include "core/ZLProg.h"
#include "platform/formats/Codepage.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>

TZLDownloader::~TZLDownloader() = default;

namespace {

// Not owned: the installed object must stay alive until another one or nullptr is set.
TZLDownloader *gInstalledDownloader = nullptr;

const char *const DefaultDownloadServer = "https://download.zelbo-software.example/";

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool ZLIsAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

TZLHttpReply TZLHttpDownloader::get(const QUrl &url, const TZLHttpProgress &progress)
{
    TZLHttpReply result;
    if (!ZLIsAllowedUrl(url)) {
        result.errorString = QStringLiteral("Unsichere Adresse: ") + url.toDisplayString();
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Redirects only to addresses that are as safe; checked again below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(idleTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    // The redirect policy alone would let plain HTTP on a loopback address lead to plain HTTP on
    // another host; this check stops that.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (!ZLIsAllowedUrl(target))
            reply->abort();
    });
    qint64 lastReceived = 0;
    qint64 lastTotal = -1;
    // Shared by the progress signal and the timer. Once the callback has said no, the flag keeps
    // it from being asked again. abort() makes the reply finish, which in turn ends the event
    // loop.
    auto report = [&] {
        if (progress && !result.cancelled && !progress(lastReceived, lastTotal)) {
            result.cancelled = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        lastReceived = received;
        lastTotal = total;
        // Testing the announced total too drops an oversized answer before its body has arrived.
        // An unknown total is -1 and never triggers this, so the received count is needed as well.
        if (received > maxSize || total > maxSize) {
            tooLarge = true;
            reply->abort();
            return;
        }
        report();
    });
    // Asks the progress callback also while no data come, so that a cancel takes effect.
    QTimer poll;
    poll.setInterval(200);
    QObject::connect(&poll, &QTimer::timeout, reply, report);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished sends no further signal, and the loop would then never
    // end.
    if (!reply->isFinished()) {
        poll.start();
        loop.exec();
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The cancel and size flags are kept apart from the reply's error because both cases end in
    // abort(), whose own error text would not tell the user which of them happened.
    if (!result.cancelled && !tooLarge && reply->error() == QNetworkReply::NoError && result.status >= 200 &&
        result.status < 300 && ZLIsAllowedUrl(reply->url())) {
        result.data = reply->readAll();
        result.ok = true;
    } else if (result.cancelled) {
        result.errorString = QStringLiteral("Abgebrochen");
    } else if (tooLarge) {
        result.errorString = QStringLiteral("Die Datei ist zu groß.");
    } else {
        result.errorString = reply->errorString();
    }
    reply->deleteLater();
    return result;
}

TZLDownloader &ZLDownloader()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid. A reference taken earlier does not follow a later ZLSetDownloader.
    static TZLHttpDownloader standard;
    return gInstalledDownloader ? *gInstalledDownloader : standard;
}

void ZLSetDownloader(TZLDownloader *downloader)
{
    gInstalledDownloader = downloader;
}

QUrl ZLDownloadServer()
{
    QString text;
    // Before the program object exists the text stays empty, which selects the default server
    // below.
    if (gProg)
        text = ReadIniValue(gProg->ProgSetupIniFile(), QStringLiteral("SETUP"), QStringLiteral("Downloadserver"));
    QUrl url(text);
    if (text.isEmpty() || !ZLIsAllowedUrl(url))
        url = QUrl(QString::fromLatin1(DefaultDownloadServer));
    // Needed for resolved(), which drops the last path segment unless it ends in a slash: "x.pdf"
    // against /files gives /x.pdf, against /files/ it gives /files/x.pdf.
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

QString ZLDownloadPageUrl()
{
    return QString::fromLatin1(kvversion::MakerWebUrl) + QStringLiteral("software/klarventa/download");
}

QString ZLNewsPageUrl()
{
    return QString::fromLatin1(kvversion::MakerWebUrl) + QStringLiteral("software/klarventa/neuerungen");
}

QString ZLRemoteSupportPageUrl()
{
    return QString::fromLatin1(kvversion::MakerWebUrl) + QStringLiteral("fernwartung");
}

QString ZLHelpSiteUrl()
{
    return QString::fromLatin1(kvversion::MakerHelpUrl);
}

QString ZLFormsPageUrl()
{
    return QString::fromLatin1(kvversion::MakerWebUrl) + QStringLiteral("software/klarventa/zeugnisformulare");
}

QString ZLManualUrl()
{
    return ZLDownloadServer().resolved(QUrl(QStringLiteral("anleitungen/Klarventa7.pdf"))).toString();
}

bool ZLIsPlainWebName(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(text).hasMatch();
}

bool ZLIsPlainArchiveName(const QString &fileName)
{
    // Splits at the last dot, and the part before it may contain no further dot or slash: "a1.zip"
    // passes, "a.b.zip" and "../a.zip" do not. A result of 0 or less covers names without a dot
    // and names like ".zip".
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QString extension = fileName.mid(dot + 1).toLower();
    return ZLIsPlainWebName(fileName.left(dot)) &&
           (extension == QLatin1String("zip") || extension == QLatin1String("zlz"));
}

namespace {

QString decodeText(const QByteArray &content)
{
    return formats::fromUtf8OrWindows1252(content);
}

QList<int> versionParts(const QString &version)
{
    QList<int> parts;
    // A part that is not a number becomes 0, so "7.x.2" is read as 7, 0, 2.
    for (const QString &part : version.trimmed().split(QLatin1Char('.')))
        parts << part.trimmed().toInt();
    return parts;
}

} // namespace

QString ZLUpdateVersionFromControlFile(const QByteArray &content)
{
    static const QRegularExpression line(QStringLiteral("^\\s*version\\s*=\\s*(\\d+(?:\\.\\d+){0,3})\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(decodeText(content));
    return match.hasMatch() ? match.captured(1) : QString();
}

int ZLCompareVersions(const QString &a, const QString &b)
{
    const QList<int> left = versionParts(a);
    const QList<int> right = versionParts(b);
    // Runs to the end of the longer list, so 7.6 equals 7.6.0. Parts are compared as numbers,
    // which puts 7.10 above 7.9 where a text comparison would not.
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const int l = i < left.size() ? left.at(i) : 0;
        const int r = i < right.size() ? right.at(i) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

QList<TZLFormularlisteEintrag> ZLParseFormularliste(const QByteArray &content)
{
    QList<TZLFormularlisteEintrag> result;
    const QStringList lines = decodeText(content).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &line : lines) {
        // "A;x;b.zip;1" gives name A, file b.zip, ticked. The fourth field may be missing, and a
        // value other than 1 leaves the entry unticked.
        const QStringList fields = line.split(QLatin1Char(';'));
        if (fields.size() < 3)
            continue;
        TZLFormularlisteEintrag entry;
        entry.Name = fields.at(0).trimmed();
        entry.FileName = fields.at(2).trimmed();
        entry.Checked = fields.size() > 3 && fields.at(3).trimmed() == QLatin1String("1");
        if (entry.Name.isEmpty() || !ZLIsPlainArchiveName(entry.FileName))
            continue;
        result << entry;
    }
    return result;
}

TZLHttpReply ZLDownloadWithProgress(QWidget *owner, const QUrl &url, const QString &labelText)
{
    QProgressDialog progress(labelText, QStringLiteral("Abbrechen"), 0, 100, owner);
    progress.setObjectName(QStringLiteral("dlgDownload"));
    progress.setWindowTitle(ZLProgName());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(700);
    // Without these two settings the dialog would reset and hide itself on reaching 100, although
    // get may not have returned yet.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    // 150 of 600 bytes shows 25. With an unknown total the bar stays where it is, but the cancel
    // state is still passed on with every call.
    const TZLHttpReply reply = ZLDownloader().get(url, [&progress](qint64 received, qint64 total) {
        if (total > 0)
            progress.setValue(int(qMin<qint64>(100, received * 100 / total)));
        return !progress.wasCanceled();
    });
    return reply;
}
