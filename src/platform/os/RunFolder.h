#pragma once
// The program's private temporary folder: unique per running instance,
// readable only by the user (0700) and removed when the run ends.
// Never the shared temporary folder itself. Its name carries the process id
// ("<prefix>-<pid>-XXXXXX"), so that a later run can tell a folder that a crash
// left behind from one of a program that still runs. The same serves a private
// work folder below another folder of the program's (the run folder, the data
// folder). It is removed as the user's own folder is: decided on its handle,
// emptied through it, never by following a link put under its name.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace os {

// The folder the program's work folders go below: the system's temporary folder
// (TMPDIR) when the user may make folders there, else the user's own cache folder,
// made the user's alone. An unusable TMPDIR is no reason to refuse work.
QString tempFolder();
// The user's own cache folder of the program, made private when missing; empty
// when the system names none or it cannot be made.
QString userCacheFolder();

class RunFolder {
public:
    // Creates the folder below tempFolder() (or below parent), named after the
    // prefix; where the system's temporary folder takes none after all, below the
    // user's cache folder.
    explicit RunFolder(const QString &prefix, const QString &parent = QString());
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // Absolute path without trailing separator.
    QString path() const { return m_path; }
    QString filePath(const QString &name) const;
    // Removes the folder now; returns false when something could not be removed.
    bool remove();
    // Leaves the folder when this goes (another owner takes it on).
    void setAutoRemove(bool on) { m_autoRemove = on; }
    QString errorString() const { return m_error; }

    // Removes the folders with these prefixes in the system's temporary folder (and
    // in the user's cache folder, where the program falls back to) that
    // prove themselves made by the program (its mark) and belong to a process that
    // no longer runs (also those of older runs whose names carry no process id,
    // once they are older than an hour). Returns the number removed.
    static int removeAbandoned(const QStringList &prefixes);
    // The prefix as it appears in folder names.
    static QString safePrefix(const QString &prefix);

private:
    void makeIn(const QString &base, const QString &prefix);

    QString m_path;
    QByteArray m_identity;  // the folder made, as its handle told
    int m_why = 0;          // why the last folder could not be made (errno)
    QString m_error;
    bool m_autoRemove = true;
};

}  // namespace os
