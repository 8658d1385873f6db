#pragma once
// The main window's side of the application server: the client connection
// that receives split frames, the queue of received splits, and their
// showing in the live-results and spectator-control windows, one per timer
// tick. The windows keep their lines in the models below, so the feeding is
// tested without a window.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QTcpSocket;
class QTimer;

namespace vesk {

// Received split payloads in arrival order.
extern QList<QByteArray> SplitQueue;
// True while one split is being shown.
extern bool SplitProcessing;
// Busy bits shared with the commentator window: bit 1 the split timer, bit 2
// the commentator. Any set bit makes the other wait.
extern quint16 BusyFlags;

void QueueSplitMessage(const QByteArray &payload);

// A leftover longer than this after a read is thrown away: a broken sender
// cannot make the receive text grow.
constexpr qsizetype MaxClientLeftover = 38;

class TSplitClient : public QObject {
    Q_OBJECT
public:
    explicit TSplitClient(QObject *parent = nullptr);
    // "address:port", split at the first colon. A port that is missing or
    // no number from 1 to 65535 connects nowhere: ConnectionFailed tells it
    // (queued, as every other failure) and false comes back.
    bool Connect(const QString &addressText);
    void Disconnect();
    bool IsConnected() const;
    QTcpSocket *Socket() const { return m_socket; }
    // Takes the frames out of received bytes (every one of them) and queues
    // their payloads; what the debug switch shows goes to Trace.
    void Receive(const QByteArray &bytes);
    std::function<void(const QString &)> Trace;

    // How long a connection may take before it counts as failed.
    int ConnectTimeoutMs = 15000;

signals:
    void Connected();
    void Disconnected();
    // The connection could not be made (a host that is not found, a port
    // closed or refused, no answer in time, a bad address); the reason.
    void ConnectionFailed(const QString &reason);

private:
    void failConnecting(const QString &reason);

    QTcpSocket *m_socket;
    QTimer *m_connectTimer;
    QByteArray m_buffer;
    bool m_connecting = false;
};

// One live-results window: the ranking of a class at one control.
class TLiveResults {
public:
    int ClassId = 0;
    int Position = 0;     // course position of the control (position mode)
    int PrevPosition = 0; // previous position; equal: times at the control
    int Code = 0;
    int PrevCode = 0;
    bool CodeMode = false; // opened by codes (a course of several legs)
    bool StartFlag = false; // the control is a start (codes 1-10)
    bool RelayOption = false;
    int Limit = 0;         // lines that bring the window forward; 0 = all
    bool AlwaysTop = false;
    QStringList Lines;
    int Selected = 0; // 1-based, 0 none

    // Line layout: place 1-3, time 5-10, club 12-14, name 16-55, run ID 58-63.
    static QString FormatLine(int place, double time, const QString &clubText, const QString &name, qint32 runId);
    static double LineTime(const QString &line);
    int FindTimePosition(double time) const;
    void InsertResultLine(int k, const QString &clubText, const QString &name, qint32 runId, double time);
    bool IsCompetitorListed(qint32 runId) const;
    void RenumberPlaces(int k);
    // Fills the list from the runs of the current stage in the class.
    void LoadSplitList();
    // The run's time for this window: at the control, or on the leg from the
    // previous position; NoTime when there is none.
    double RunTime(qint32 runId, int splitNo, bool addStart) const;

    std::function<void()> Changed;
    // The window came forward (or not) for a new line; the club text and the
    // competitor's registration code and country name its pictures.
    std::function<void(bool forward, const QString &clubText, const QString &natCode, const QString &country)>
        Shown;
};

// One spectator-control window: every runner who punched its control.
class TSpectatorControl {
public:
    int Code = 0;
    bool AllControls = false;
    bool Hidden = false;
    QStringList Lines;
    QString LastLine;
    std::function<void()> Changed;
};

extern QList<TLiveResults *> LiveResultsList;
extern QList<TSpectatorControl *> SpectatorControlList;

struct TSplitOptions {
    bool ShowTCPIPRead = false;
    int ShowFace = 1;        // 1 club short name, 2 country
    int ShowRelayCourse = 1; // 1 passing time, 2 runner's time
    bool ShowMap = false;    // a shown split also centres the map on its control
};

// Shows one payload; true when a live-results window showed it.
bool ProcessSplitMessage(const QByteArray &payload, const TSplitOptions &options);
// One tick of the split timer: shows the first queued split; gives the next
// interval in ms (SplitDisplaySeconds after a shown one, else 1000).
int SplitTimerTick(const TSplitOptions &options);

// The line of a spectator-control window for the run and split loaded.
QString SpectatorControlLine(const TSpectatorControl &window, int code, double time);

// The file name of the timed exports: "report" + split time + ".txt".
QString TimedExportFileName(int splitTime);

} // namespace vesk
