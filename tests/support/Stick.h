#pragma once
// The disks a school writes to besides its own: a stick with an exFAT file system
// (every folder shows 0755, chmod is ignored, no hard links, no symbolic links)
// and a school share mounted with fixed modes (every folder shows 0755 whatever
// is asked). Real file systems, mounted for the test's length: an image on a loop
// device through the FUSE exFAT driver, a folder laid over itself through bindfs.
// Needs root, /dev/fuse and those programs; ok() says whether it stands, warum()
// why not.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace kvtest {

class Stick {
public:
    enum class Art { ExFat, Freigabe };

    explicit Stick(Art art) : m_art(art)
    {
#ifdef Q_OS_LINUX
        if (::getuid() != 0) {
            m_warum = QStringLiteral("mounting a stick needs root");
            return;
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
            m_warum = QStringLiteral("no /dev/fuse");
            return;
        }
        if (!m_arbeit.isValid() || !QDir().mkpath(m_arbeit.filePath(QStringLiteral("mnt")))) {
            m_warum = QStringLiteral("no work folder");
            return;
        }
        m_pfad = m_arbeit.filePath(QStringLiteral("mnt"));
        if (art == Art::ExFat) {
            const QString bild = m_arbeit.filePath(QStringLiteral("stick.img"));
            QFile f(bild);
            if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(64) << 20)) {
                m_warum = QStringLiteral("no image file");
                return;
            }
            f.close();
            QString loop;
            if (!laufen(QStringLiteral("mkfs.exfat"), {bild}) ||
                !laufen(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), bild}, &loop))
                return;
            m_loop = loop.trimmed();
            if (!laufen(QStringLiteral("mount.exfat-fuse"), {QStringLiteral("-o"), QStringLiteral("umask=022"), m_loop, m_pfad}))
                return;
        } else {
            const QString quelle = m_arbeit.filePath(QStringLiteral("freigabe"));
            QDir().mkpath(quelle);
            if (!laufen(QStringLiteral("bindfs"),
                        {QStringLiteral("--perms=a+rX"), QStringLiteral("--chmod-ignore"), quelle, m_pfad}))
                return;
        }
        m_gemountet = true;
        // Mounted when the mount table says so (the FUSE driver may still be starting).
        for (int i = 0; i < 100 && !eingehaengt(); ++i)
            QThread::msleep(20);
        m_ok = eingehaengt();
        if (!m_ok)
            m_warum = QStringLiteral("the mount did not appear");
#else
        m_warum = QStringLiteral("FUSE mounts are tested on Linux");
#endif
    }
    ~Stick()
    {
        // A file the program still holds open there keeps the disk busy for a
        // moment; at last it is taken away as soon as it is free.
        bool weg = !m_gemountet;
        for (int i = 0; i < 20 && !weg; ++i) {
            weg = laufen(QStringLiteral("umount"), {m_pfad});
            if (!weg)
                QThread::msleep(50);
        }
        if (!weg)
            laufen(QStringLiteral("umount"), {QStringLiteral("-l"), m_pfad});
        if (!m_loop.isEmpty())
            laufen(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
    }
    Stick(const Stick &) = delete;
    Stick &operator=(const Stick &) = delete;

    bool ok() const { return m_ok; }
    QString warum() const { return m_warum; }
    QString path() const { return m_pfad; }
    QString name() const { return m_art == Art::ExFat ? QStringLiteral("exFAT-Stick") : QStringLiteral("Freigabe"); }
    // A new folder on the disk for one case.
    QString ordner(const QString &name) const
    {
        const QString p = QDir(m_pfad).filePath(name);
        QDir().mkpath(p);
        return p;
    }

private:
    bool eingehaengt() const
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!mounts.open(QIODevice::ReadOnly))
            return false;
        const QByteArray ziel = ' ' + QFile::encodeName(QDir::cleanPath(m_pfad)) + ' ';
        return mounts.readAll().contains(ziel);
    }
    bool laufen(const QString &programm, const QStringList &args, QString *ausgabe = nullptr)
    {
        const QString pfad = QStandardPaths::findExecutable(programm, {QStringLiteral("/usr/sbin"),
                                                                        QStringLiteral("/sbin"),
                                                                        QStringLiteral("/usr/bin"),
                                                                        QStringLiteral("/bin")});
        if (pfad.isEmpty()) {
            m_warum = programm + QStringLiteral(" is not installed");
            return false;
        }
        QProcess p;
        p.start(pfad, args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_warum = programm + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            return false;
        }
        if (ausgabe)
            *ausgabe = QString::fromLocal8Bit(p.readAllStandardOutput());
        return true;
    }

    Art m_art;
    QTemporaryDir m_arbeit;
    QString m_pfad;
    QString m_loop;
    QString m_warum;
    bool m_gemountet = false;
    bool m_ok = false;
};

}  // namespace kvtest
