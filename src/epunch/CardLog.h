#pragma once
// Card log files and the journals around the readout: names, the "v1" card
// log line with its writer and parser (which also reads the older and the
// RACOM layouts), read pointers, assigned-card log, finish information log
// and finish-times file. The journal writing and the change log are in
// results/Journals.h.
#include "datastore/PackedTime.h"
#include "results/CardReadout.h"
#include "results/Journals.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace vesk {

// Station systems in the card log ("C" SportIdent, "R" Emit).
constexpr int sysSportIdent = 0;
constexpr int sysEmit = 1;

// The logical port number of a device name ("COM12" is 12; 0 when none).
int PortOfDeviceName(const QString &deviceName);

// Card log: base + stage + lane + "COM" + port + ".EPL"; with the shared
// flag in RACOM mode the [Options] RacomEPLFile path. The port is written
// whole, so COM1 and COM12 never share a log.
QString GetCardLogFileName(int lane, int port, bool fullPath, bool sharedFile);
QString GetCardLogPointerFileName(int lane, int port, bool fullPath, bool sharedFile);
QString GetCardAssignLogFileName(int lane, bool fullPath);
// Always in the event's folder.
QString GetFinishTimesLogFileName(int lane);
QString GetFinishInfoLogFileName(int lane);

// The "v1" line of a readout, written at `now`.
QString CardLogLine(const TCardReadout &r, int system, const QDateTime &now);
// The same line as the log file holds it, with CR LF (the line is plain ASCII).
QByteArray CardLogLineBytes(const TCardReadout &r, int system, const QDateTime &now);
// Appends the line to the card log of lane and port and its backup copy.
// A log that cannot be written is logged and reported once per file; false then.
bool WriteCardLogLine(int lane, int port, int system, const TCardReadout &r);

// What parsing depends on besides the line.
struct TCardLogContext {
    int PunchingSystem = 1; // 0 none, 1 SportIdent, 2 Emit
    TClockTime Zero{0, 0, 0, 0};
    bool RacomMode = false;
    bool ReadStartFromCard = false;
    // Start time (minutes.seconds race time) of the card's run in the
    // current stage, or NoPunchTime when it has none.
    std::function<double(qint32 cardNo)> RunStartOfCard;
};
// From the open event and the ini.
TCardLogContext CardLogContextNow();

// Clears the readout, reads the card number and, when it is positive and
// fullDecode is set, everything else. False (logged) when a field that must
// be a number or a clock is not one; the readout is then not to be used.
bool ParseCardLogLine(const QString &line, TCardReadout &r, bool fullDecode);
bool ParseCardLogLine(const QString &line, TCardReadout &r, bool fullDecode, const TCardLogContext &ctx);

// "No_Time" (trimmed) gives the no-time clock; ok false when not "hh:mm:ss".
TClockTime ParseLogClock(QStringView text, bool &ok);
TClockTime ParseLogClock(const QString &text, bool &ok);
double LogClockToRaceTime(const TClockTime &clock, int hourMode, const TClockTime &zero);
// "No time" gives 32000; afternoon hours are folded before the 12-hour rule.
double RacomTimeToRaceTime(const QString &text, const TClockTime &zero, bool &ok);
double EmitReferenceTime(const TClockTime &readClock, const TClockTime &checkClock, qint32 cardNo,
                         const TCardLogContext &ctx);

// Size of a card log in bytes, 0 when it does not exist.
qint64 CardLogFileSize(const QString &fileName);
// Reads the line that starts at offset when it is complete (ends in LF;
// CR LF and LF both end a line, the line end is not returned). consumed is
// the number of bytes taken, line end included. False while the line is
// still being written (no LF yet) or nothing lies beyond the offset.
bool TakeCardLogLine(const QString &fileName, qint64 offset, QString &line, qint64 &consumed);

// A read pointer: 0 when the file is missing or holds no number.
qint64 ReadCardLogPointer(const QString &pointerFile);
bool WriteCardLogPointer(const QString &pointerFile, qint64 offset);

QString CardAssignLogLine(const QDateTime &now, qint32 idComp, int leg, qint32 idRun, qint32 cardNo);

// Finish-information line of the run in `run` ([Options] FinishInfo on),
// with its place and count in the class rank list.
QString FinishInfoLine(const QDateTime &now, const quint8 *run);
void FinishLogLine(const quint8 *run, int lane);

// Finish-times file: a number right-aligned in 4, a blank, the time text.
QString FinishTimesLogLine(int number, const QString &timeText);
// The time of a line (from column 6) in minutes.seconds; 0 when there is none.
double FinishTimesLogTime(const QString &line);

} // namespace vesk
