#pragma once
// Notices of removable volumes (USB sticks, memory cards) that are mounted or
// removed. The program's watcher polls the mounted volumes; tests install a
// fake that announces volumes on request.

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

namespace os {

class VolumeWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VolumeWatcher() override;

Q_SIGNALS:
    // The volume's mount point (its root folder).
    void arrived(const QString &mountPoint);
    void removed(const QString &mountPoint);
};

// Compares the mounted volumes once a second.
class PollingVolumeWatcher : public VolumeWatcher {
    Q_OBJECT
public:
    explicit PollingVolumeWatcher(QObject *parent = nullptr, int intervalMs = 1000);
    ~PollingVolumeWatcher() override;
    void poll();

private:
    QSet<QString> m_known;
    QTimer *m_timer;
};

class FakeVolumeWatcher : public VolumeWatcher {
    Q_OBJECT
public:
    using VolumeWatcher::VolumeWatcher;
    void arrive(const QString &mountPoint) { Q_EMIT arrived(mountPoint); }
    void remove(const QString &mountPoint) { Q_EMIT removed(mountPoint); }
};

// Creates the watcher a window uses; tests replace it (an empty function gives the polling one).
std::function<std::unique_ptr<VolumeWatcher>()> &VolumeWatcherFactory();
std::unique_ptr<VolumeWatcher> CreateVolumeWatcher();

// The drive text of a volume notice's unit mask: the letter of the highest set
// bit from bit 0 ("A") upward, followed by ": " ("E: " for bit 4); empty for none.
QString DriveLettersFromMask(quint32 mask);
// The mount point a drive text stands for: a drive letter is its root; on systems
// without letters the text is already the mount point.
QString MountPointOfDrive(const QString &drive);
// True when the path lies on the volume mounted at mountPoint (not merely on a
// path that starts with the same character).
bool IsOnVolume(const QString &path, const QString &mountPoint);

} // namespace os
