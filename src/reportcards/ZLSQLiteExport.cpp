#include "reportcards/ZLSQLiteExport.h"

#include "platform/db/Connection.h"
#include "platform/os/PrivateFiles.h"

#include <QFile>
#include <memory>

bool ZLSQLiteExportSchreiben(const QString &file, const std::function<void(db::Connection &)> &fill)
{
    // The engine writes only into a file made for it here, under a name nobody can foresee.
    const QString temp = os::createPartialBeside(file);
    if (temp.isEmpty())
        return false;
    {
        std::unique_ptr<db::Connection> out = db::Connection::openPlainFile(temp);
        try {
            db::Transaction tx(*out);
            fill(*out);
            tx.commit();
        } catch (...) {
            out.reset();
            QFile::remove(temp);
            throw;
        }
    }
    QFile::remove(file);
    if (!QFile::rename(temp, file)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}
