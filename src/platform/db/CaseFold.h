#pragma once
// Letter case as the database server forms it: each character mapped on its own
// (ü to Ü, ß stays ß), so that a text keeps its length and both engines fold a
// code alike. Every SQLite handle the program opens computes UPPER() and LOWER()
// with these, so a key or a lookup on UPPER(...) meets the same rows on a school
// file as on the server.

#include <QString>

namespace db {

QString upperCase(const QString &text);
QString lowerCase(const QString &text);

// Makes UPPER() and LOWER() on the SQLite handle fold as above (plain ASCII takes a
// fast path). Done for every file the program opens, before its first statement.
void registerCaseFolding(void *sqliteHandle);

} // namespace db
