/*
 * Notices volumes coming and going by comparing snapshots of the mounted ones on a timer, with no
 * system notification involved. Each poll lists the mounts afresh, and the difference from the
 * remembered set becomes the removed and arrived signals. A factory, when set, replaces this
 * polling watcher with another. The path helpers are independent of the watchers and hold no
 * state.
 */
#include "platform/os/VolumeWatcher.h"

#include <QDir>
#include <QStorageInfo>
#include <QTimer>

namespace os {

namespace {

QSet<QString> removableMounts()
{
    QSet<QString> out;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        // A drive without a medium is not ready, so inserting one later shows up as an arrival.
        if (!v.isValid() || !v.isReady() || v.isRoot())
            continue;
        const QString root = v.rootPath();
        // Removable media are mounted below these folders on Linux desktops; on
        // Windows every drive but the system's own counts.
#ifdef Q_OS_WIN
        out.insert(root);
#else
        if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")) ||
            root.startsWith(QLatin1String("/mnt/")))
            out.insert(root);
#endif
    }
    return out;
}

} // namespace

VolumeWatcher::~VolumeWatcher() = default;

// Starting from the current mounts keeps volumes already present from being announced as arrivals.
PollingVolumeWatcher::PollingVolumeWatcher(QObject *parent, int intervalMs)
    : VolumeWatcher(parent), m_known(removableMounts()), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &PollingVolumeWatcher::poll);
    m_timer->start(intervalMs);
}

PollingVolumeWatcher::~PollingVolumeWatcher() = default;

void PollingVolumeWatcher::poll()
{
    const QSet<QString> now = removableMounts();
    const QSet<QString> before = m_known;
    // Stored before any signal goes out, so a slot that leads back into poll() does not announce
    // the same changes again.
    m_known = now;
    for (const QString &m : before)
        if (!now.contains(m))
            Q_EMIT removed(m);
    for (const QString &m : now)
        if (!before.contains(m))
            Q_EMIT arrived(m);
}

// Returns a reference so that callers can assign a factory; it starts out empty.
std::function<std::unique_ptr<VolumeWatcher>()> &VolumeWatcherFactory()
{
    static std::function<std::unique_ptr<VolumeWatcher>()> factory;
    return factory;
}

std::unique_ptr<VolumeWatcher> CreateVolumeWatcher()
{
    if (VolumeWatcherFactory())
        return VolumeWatcherFactory()();
    return std::make_unique<PollingVolumeWatcher>();
}

QString DriveLettersFromMask(quint32 mask)
{
    QString out;
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i))
            out = QString(QChar(u'A' + i)) + QStringLiteral(": ");
    return out;
}

QString MountPointOfDrive(const QString &drive)
{
    const QString d = drive.trimmed();
    if (d.size() == 2 && d.at(0).isLetter() && d.at(1) == QLatin1Char(':'))
        return d + QLatin1Char('/');
    return d;
}

bool IsOnVolume(const QString &path, const QString &mountPoint)
{
    if (path.isEmpty() || mountPoint.isEmpty())
        return false;
    const QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const QString m = QDir::cleanPath(QDir::fromNativeSeparators(MountPointOfDrive(mountPoint)));
    if (m == QLatin1String("/"))
        return false; // the system's root is no removable volume
    const Qt::CaseSensitivity cs =
#ifdef Q_OS_WIN
        Qt::CaseInsensitive;
#else
        Qt::CaseSensitive;
#endif
    // The added slash keeps /media/usb from matching /media/usb2/a; a root already ending in one,
    // like E:/, gets no second.
    return p.compare(m, cs) == 0 || p.startsWith(m.endsWith(QLatin1Char('/')) ? m : m + QLatin1Char('/'), cs);
}

} // namespace os
