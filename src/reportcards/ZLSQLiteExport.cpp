#include "reportcards/ZLSQLiteExport.h"

#include "platform/db/Connection.h"
#include "platform/os/PrivateFiles.h"

#include <memory>

bool ZLSQLiteExportSchreiben(const QString &file, const std::function<void(db::Connection &)> &fill)
{
    // The engine writes the file and its journal only inside a folder of the user's
    // alone beside the target, into a file made there.
    os::PartialFile partial(file);
    if (!partial.isValid())
        return false;
    {
        std::unique_ptr<db::Connection> out = db::Connection::openPlainFile(partial.fileName());
        db::Transaction tx(*out);
        fill(*out);
        tx.commit();
    }
    return partial.commit(os::PartialFile::Existing::ReplaceOwn);
}
