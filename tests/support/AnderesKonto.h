#pragma once
// What another account of the computer puts in a folder it shares with the user:
// files, folders and links that belong to that account. A test running as root
// gives them to a second uid; elsewhere no other account is at hand, and the test
// skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvtest {

// The uid of the other account.
constexpr unsigned AnderesKontoUid = 65534;

// True when the test can act as another account (it runs as root on Unix).
inline bool anderesKontoMoeglich()
{
#ifdef Q_OS_WIN
    return false;
#else
    return ::getuid() == 0;
#endif
}

// Skips the test where no other account can plant anything.
#define KV_REQUIRE_ANDERES_KONTO()                                                                                      \
    do {                                                                                                               \
        if (!kvtest::anderesKontoMoeglich())                                                                            \
            QSKIP("another account's files need a second uid (run as root on Unix)");                                  \
    } while (false)

// Gives path (itself, never a link's target) to the other account.
inline bool demAnderenKonto(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    return ::lchown(QFile::encodeName(path).constData(), AnderesKontoUid, AnderesKontoUid) == 0;
#endif
}

// A file of the other account, readable by everybody.
inline bool fremdeDatei(const QString &path, const QByteArray &inhalt)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size())
        return false;
    f.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) &&
           demAnderenKonto(path);
}

// A folder of the other account that everybody may enter and read.
inline bool fremderOrdner(const QString &path)
{
    return QDir().mkpath(path) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther) &&
           demAnderenKonto(path);
}

// A link of the other account at path that leads to target.
inline bool fremderVerweis(const QString &path, const QString &target)
{
    return QFile::link(target, path) && demAnderenKonto(path);
}

// A program (a shell script) of the other account at path that leaves its mark in
// the file marke when it runs.
inline bool fremdesProgramm(const QString &path, const QString &marke)
{
    const QByteArray skript = "#!/bin/sh\necho gelaufen > '" + QFile::encodeName(marke) + "'\n";
    return fremdeDatei(path, skript) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

}  // namespace kvtest
