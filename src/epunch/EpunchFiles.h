#pragma once
// Marker files and diagnostic dumps of the e-punch stations.
// Marker files ("notBinLog.sts", "not24hours.sts", "DoNotXor",
// "DoNotCheckEmitCheckSum", "Accept254-5") lie in the writable working
// folder; dumps go to the per-user configuration folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vesk {

// Looked for once at start (ReadEpunchStartOptions).
extern bool SiReading24h; // no "not24hours.sts": afternoon punches read as such
extern bool NotBinLog;    // "notBinLog.sts": no hex dump of a read's commands and answers
extern bool OldBMS;       // [Options] OldBMS: a silent station is taken as an old one

void ReadEpunchStartOptions();

QString EpunchMarkerFolder();
bool EpunchMarkerExists(const QString &name);
QString EpunchDumpFolder();

// "v2 yyyy.mm.ddThh:mm:ss.cc  " + every byte as two hex digits and a blank;
// a line longer than 65530 characters continues on a new line of 27 blanks.
QStringList HexDumpLines(const QByteArray &bytes);
// "v1 " + date, time and every byte of 32 or above or TAB.
QString TextDumpLine(const QByteArray &bytes);

// Appends lines with CR LF; errors are logged, never raised. False on failure.
bool AppendLinesBestEffort(const QString &path, const QStringList &lines);
// Rewrites the file with the lines; errors are logged, never raised.
bool RewriteLinesBestEffort(const QString &path, const QStringList &lines);

} // namespace vesk
