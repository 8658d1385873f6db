#pragma once
// The debug log: one text file per run between a "START" and an "END" line;
// a line is written when LogLevel is not 0 and its level does not exceed it.
// Levels: 0 milestones, 1 main steps and errors, 2 details, 3 serial traffic.
#include <QString>
#include <QtGlobal>

namespace vesk {

// 1 until the start-up reads the LOG setting; 0 logs nothing.
extern qint32 LogLevel;

// pathWithoutExtension + ".LOG" is created or truncated. Raises EInOutError.
void OpenLog(const QString &pathWithoutExtension);
void WriteLog(const QString &text, qint32 level);
// Whether a line of that level is written: hot paths build their text only then.
inline bool LogLevelOn(qint32 level) { return LogLevel != 0 && level <= LogLevel; }
void CloseLog();
// UserFolder + "/" + ProductShortName: what the start-up hands to OpenLog.
QString DefaultLogPath();
// The file of the open log, or "" when none is open.
QString LogFileName();

} // namespace vesk
