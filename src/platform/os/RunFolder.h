#pragma once
// The program's private temporary folder: unique per running instance,
// readable only by the user (0700) and removed when the run ends.
// Never the shared temporary folder itself. Its name carries the process id
// ("<prefix>-<pid>-XXXXXX"), so that a later run can tell a folder that a crash
// left behind from one of a program that still runs.

#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

namespace os {

class RunFolder {
public:
    // Creates the folder below the system's temporary folder, named after the prefix.
    explicit RunFolder(const QString &prefix);
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    bool isValid() const;
    // Absolute path without trailing separator.
    QString path() const;
    // Removes the folder now; returns false when something could not be removed.
    bool remove();
    QString errorString() const;

    // Removes the folders with these prefixes in the system's temporary folder that
    // belong to this user and to a process that no longer runs (also those of
    // older runs whose names carry no process id, once they are older than an
    // hour). Returns the number removed.
    static int removeAbandoned(const QStringList &prefixes);
    // The prefix as it appears in folder names.
    static QString safePrefix(const QString &prefix);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

}  // namespace os
