#pragma once
// The program's global objects (gProg and the units after it) for one test,
// created in the program's start-up order with the program file in a private
// folder, so that setup.ini, the password file and the user settings are the
// test's own. A program password in the password file is asked through the
// scripted presenter: queue the answer before constructing.

#include "support/TestApp.h"

#include <QByteArray>
#include <memory>

class TZLGlobals;

namespace kvtest {

class ProgramGlobals {
public:
    explicit ProgramGlobals(const QByteArray &passwordFile = QByteArray(), const QByteArray &setupIni = QByteArray());
    ~ProgramGlobals();
    ProgramGlobals(const ProgramGlobals &) = delete;
    ProgramGlobals &operator=(const ProgramGlobals &) = delete;

    // False when the program would end (wrong program password).
    bool ok() const;
    const CaseFolder &folder() const { return m_folder; }
    QString programFile() const;
    QString userSettingsFile() const;

private:
    CaseFolder m_folder;
    std::unique_ptr<TZLGlobals> m_globals;
};

}  // namespace kvtest
