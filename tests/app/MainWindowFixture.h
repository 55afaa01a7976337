#pragma once
// A school database for main-window tests: the school tables in an unencrypted
// file, filled with a synthetic school, and a data link over it.

#include "app/fmain.h"
#include "platform/db/Connection.h"

#include <QString>
#include <memory>

namespace kvtest {

// Creates the school database's tables (when missing).
void createMainWindowTables(db::Connection &c);
// pupils spread over classes "5a", "5b", ... (classes per level 4, levels 5 to 10 and
// more as needed), a few leavers "<AB>", one report card per pupil and half-year of 2023/2024.
void fillSyntheticSchool(db::Connection &c, int pupils, int classes);

// A data link over SQLite files in a data folder: select() opens the folder that
// chooser() names (empty: cancel), openLast() the last one.
class FileDataLink : public TMainDataLink {
public:
    explicit FileDataLink(const QString &dataDir);
    ~FileDataLink() override;

    std::function<QString()> chooser;
    TMainDataLink::School schoolData;
    TMainViewInput switches; // only the switch fields are used
    QString index = QStringLiteral("ixName");
    int backupAnswers = 0;
    bool backupResult = true;
    int savedSettings = 0;

    bool openFolder(const QString &name);
    db::Connection *connection() const override { return m_db.get(); }
    bool select() override;
    bool openLast() override;
    void close() override;
    bool autoBackup() override;
    void forget() override;
    bool loadUserSettings() override { return true; }
    bool saveUserSettings() override
    {
        ++savedSettings;
        return true;
    }
    School school() const override { return schoolData; }
    void fillSwitches(TMainViewInput &in) const override;
    QString sessionKind() const override { return QStringLiteral("L"); }
    QString databaseFolder() const override;
    QString pupilIndex() const override { return index; }
    QString pupilOrderBy() const override;
    QString indexSetting() const override { return index; }

private:
    QString m_dataDir;
    QString m_open;
    std::unique_ptr<db::Connection> m_db;
};

} // namespace kvtest
