#pragma once
// The plain SQLite files the template and text-module exports write.

#include <QString>
#include <functional>

#include "platform/db/Fwd.h"

// Writes the export file in a private folder beside the target first, filled by
// fill in one transaction, and moves it over the target (the user's own older file
// only) at the end, so that a failed export leaves no half file. An error thrown by fill removes the partial file and is passed on; false
// when no partial file can be made or the finished file cannot take the target's place.
bool ZLSQLiteExportSchreiben(const QString &file, const std::function<void(db::Connection &)> &fill);
