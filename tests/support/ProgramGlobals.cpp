/*
 * Writes the optional password file and setup.ini into a private folder first, then constructs the
 * program's globals with their paths pointing into it.
 */
#include "support/ProgramGlobals.h"

#include "app/ZLStartup.h"

namespace kvtest {

ProgramGlobals::ProgramGlobals(const QByteArray &passwordFile, const QByteArray &setupIni)
{
    // Empty bytes mean no file at all, not an empty one.
    if (!passwordFile.isEmpty())
        m_folder.write(QStringLiteral("klarventa.zll"), passwordFile);
    if (!setupIni.isEmpty())
        m_folder.write(QStringLiteral("setup.ini"), setupIni);
    TZLStartOptions options;
    options.programFile = programFile();
    options.userSettingsFile = userSettingsFile();
    m_globals = std::make_unique<TZLGlobals>(options);
}

// Defaulted here, where TZLGlobals should be complete, because the header only forward-declares
// it.
ProgramGlobals::~ProgramGlobals() = default;

bool ProgramGlobals::ok() const
{
    return m_globals && m_globals->ok();
}

QString ProgramGlobals::programFile() const
{
    return m_folder.file(QStringLiteral("klarventa"));
}

QString ProgramGlobals::userSettingsFile() const
{
    return m_folder.file(QStringLiteral("benutzer.ini"));
}

}  // namespace kvtest
