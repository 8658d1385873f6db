#pragma once
// The finish window without its widgets: the desk of one finish lane that
// polls the card logs of two readers, the manual result statuses with their
// change-log lines, finish times taken by hand or from external time files,
// and the link that reports each processed card to the application server.
#include "epunch/FinishQueue.h"
#include "epunch/ReadoutDesks.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTcpSocket;

namespace vesk {

// The lane the finish window was last opened for (0 before).
extern int FinishLane;

// The opening checks of the finish window: the finish queue window is not
// open, every class has its start times drawn (or the user goes on), and a
// lane (asked in network mode). The lane, or 0 when the window is not to open.
int FinishWindowLane(bool finishQueueOpen);

// The manual status buttons, codes 1-6.
constexpr int StatusDisq = 1;
constexpr int StatusDnf = 2;
constexpr int StatusAverage = 3;
constexpr int StatusDns = 4;
constexpr int StatusCalculate = 5;
constexpr int StatusWithoutOrder = 6;
// The result state a button stores; 0 for none.
int ManualStatusValue(int code);

// The fields of the finish window's result panel as typed.
struct TRunFields {
    QString IdText; // competitor ID, or team, "-" and leg
    QString Start;
    QString Finish;
    QString Check;
    QString Missing;
    QString Points;
};
// Stores a status by button code for the run of the fields, rechecks its
// punches, appends the change-log line (and its backup copy) and the finish
// log line. False when the run does not exist or the change log could not
// be written (reported).
bool SetRunStatus(int code, const TRunFields &fields, int lane);

// Gives the row's run to the competitor the user picks for the card of the
// row's run and recomputes that run with the row's time. The row that now
// holds the changed entry (rows loaded while the question was open may have
// moved it); 0 when the user declines or picks none.
int ChangeRowCompetitor(TFinishQueueRows &rows, int row);

// "Write time": a row with the race time x and no run, and the line of the
// row count and x in the lane's finish-times file of the event's folder.
bool WriteFinishTime(TFinishQueueRows &rows, double x);

// External time files: reads each file of the folder from the bytes taken
// before (kept in "vesk-mark.dat": full name, tab, count), appends a row per
// complete time line and stores the new count. The number of rows added.
struct TExternalTimesSettings {
    QString Folder;
    int Begin = 1;
    int ConfirmPos = 0;
    QChar ConfirmChar = QLatin1Char('A');
};
TExternalTimesSettings ExternalTimesSettings();
int ReadExternalTimes(TFinishQueueRows &rows, const TExternalTimesSettings &settings);
// The time of an external line in minutes.seconds; false for a line to skip.
bool ExternalTimeOfLine(const QString &line, const TExternalTimesSettings &settings, double &time);

// [Options] AppServerIP: host before the first ":", port after it (0 when
// there is none).
void SplitServerAddress(const QString &address, QString &host, quint16 &port);

// The finish window's client link to the application server.
class TFinishServerLink : public QObject {
    Q_OBJECT
public:
    explicit TFinishServerLink(QObject *parent = nullptr);
    ~TFinishServerLink() override;
    void Open(const QString &address);
    void Close();
    bool IsConnected() const;
    // Sends the finish frame of the run whose course is in CurrentCourse.
    bool SendFinish(qint32 runId);
signals:
    void Connected();
    void Disconnected();
    void Error();

private:
    QTcpSocket *m_socket;
};

// The finish window's desk: readers 1 and 2 of its lane.
class TFinishLaneDesk : public TReadoutDesk {
public:
    TFinishLaneDesk(int lane, TFinishQueueRows &rows);
    // Ports of readers 1 and 2 from the event settings.
    void TakePorts();
    bool ReaderChecked[3] = {false, false, false};
    // The port a reader's station opened, 0 when closed (the setting's port
    // is used then).
    std::function<int(int reader)> DevicePort;
    TDeskTick Tick();
    TDeskTick ServeCard(const TCardReadout &readout);

    bool PrintResults = false;
    TFinishServerLink *Server = nullptr;
    std::function<void(bool rented)> OnReturnCard;
    std::function<void()> OnShowRun;

private:
    TFinishQueueRows &m_rows;
};

} // namespace vesk
