#pragma once
// Card logs of the older fixed-column layout rewritten as "v1" lines, a tool
// of the developers' test command.
#include <QString>
#include <QStringList>

namespace vesk {

// The "v1" line of one old line (columns counted from 1).
QString ConvertOldCardLogLine(const QString &oldLine);
// Writes "<file>.epl" with the converted lines of the old card log; false
// when the old file cannot be read or the new one not written.
bool ConvertOldCardLogFile(const QString &fileName);
// Converts the old card log named by [Development] OldCardLog in the user
// ini; nothing when the setting is empty.
void ConvertOldCardLog();

} // namespace vesk
