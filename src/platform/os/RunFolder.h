#pragma once
// The program's private temporary folder: unique per running instance,
// readable only by the user (0700) and removed when the run ends.
// Never the shared temporary folder itself.

#include <QString>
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

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

}  // namespace os
