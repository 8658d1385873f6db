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
#include <QList>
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
// The bytes of the line as the log file holds them: the line in the code
// page with CR LF.
QByteArray CardLogRecordBytes(const TCardReadout &r, int system, const QDateTime &now);

// The card-log lines of one station on their way into the logs. A line that
// cannot be written (a full disk, a folder gone) is kept, with every line
// after it, and written again by Flush, in the order they came: the card was
// acknowledged and its runner has gone, so the line is all that is left of
// it. Nothing is shown: the readout desks tell how many lines are held and
// why (HeldByAll), and a change of that is logged once.
class TCardLogWriter {
public:
    TCardLogWriter();
    ~TCardLogWriter();
    TCardLogWriter(const TCardLogWriter &) = delete;
    TCardLogWriter &operator=(const TCardLogWriter &) = delete;

    // Appends the line to the card log of lane and port (its backup copy at
    // once); false when it is held.
    bool Write(int lane, int port, int system, const TCardReadout &r);
    bool WriteBytes(const QString &fileName, const QByteArray &bytes);
    // Writes the held lines; true when none is left.
    bool Flush();
    int Held() const { return int(m_held.size()); }
    // Why the first held line was not written ("Cannot write to file ...: ...").
    QString Cause() const { return m_cause; }

    // Lines held by every writer of the program, and the cause of the first.
    static int HeldByAll(QString *cause = nullptr);

private:
    struct THeldLine {
        QString File;
        QByteArray Bytes;
    };
    QList<THeldLine> m_held;
    QString m_cause;
};

// Appends the line to the card log of lane and port and its backup copy,
// without a word; false with the cause when the log could not be written.
bool WriteCardLogLine(int lane, int port, int system, const TCardReadout &r, QString *cause = nullptr);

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
// Written whole or not at all; a failure is logged, or with cause given
// handed to the caller instead ("Cannot write to file ...: ...").
bool WriteCardLogPointer(const QString &pointerFile, qint64 offset, QString *cause = nullptr);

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
