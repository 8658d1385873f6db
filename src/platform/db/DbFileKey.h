#pragma once
// The identity of the event a database file holds, kept in the file in a
// table of its own beside the event's tables. The server knows an event by
// it (with the file's name), wherever a computer reaches the file.
#include <QString>

namespace vesk::db {

// The identity the file keeps; empty when it keeps none or there is no
// file. Reads without changing the file (not even its journal).
QString ReadDatabaseKey(const QString &fileName);
// Keeps key in the file, in place of any earlier one; throws EDbError.
void WriteDatabaseKey(const QString &fileName, const QString &key);

} // namespace vesk::db
