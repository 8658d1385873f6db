#pragma once
// The application server: readout stations send one finish frame per card
// they have processed, and the server relays each valid one as a split frame
// to every other connected computer (commentators, spectators, remote ticket
// printers). Plain TCP with fixed-width text frames, on the GUI thread.
#include "foundation/AppSrvFrame.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QTcpServer;
class QTimer;
class QTcpSocket;

namespace vesk {

// A connection's receive text never grows beyond this: a peer that sends a
// start marker and no end marker cannot take the memory or the frames of
// the others.
constexpr qsizetype MaxConnectionBuffer = 4096;
// What one connection may hold unread in the program; the rest waits in the
// system's socket buffers, which slows the peer down.
constexpr qsizetype ConnectionReadBuffer = 64 * 1024;
// Bytes taken from one connection at a time, and from all of them in one
// turn of the event loop: a flood cannot stall the window.
constexpr qsizetype ReadChunk = 4096;
constexpr qsizetype ReadPerTurn = 64 * 1024;
// A peer that sends this much without one valid frame is no readout station
// in order: its connection is dropped.
constexpr qint64 MaxBytesWithoutFrame = 64 * 1024;
// Split frames one connection may have waiting to be sent, in the program;
// a peer that does not read gets no more, and is dropped once it stays over
// this for the idle time.
constexpr qsizetype MaxConnectionBacklog = 256 * 1024;
// Connections kept at once unless the settings say otherwise.
constexpr int DefaultMaxConnections = 50;
// A frame must be complete this long after its first byte, and a peer in the
// middle of a frame (or with splits it does not take) may stay idle this
// long; in milliseconds.
constexpr int DefaultHandshakeTimeout = 10000;
constexpr int DefaultIdleTimeout = 5000;
// Frames relayed from one connection in a second, and at once after a pause.
// Far above what a finish reads; a faster sender is read no faster, so it
// waits in its own socket and cannot bury the frames of the others in the
// spectators' queues.
constexpr int DefaultFramesPerSecond = 100;
// A split that a peer has not taken this long after it was sent (in
// milliseconds) shows a reader too slow for the race: it is dropped rather
// than served later still.
constexpr int DefaultMaxSplitDelay = 1000;
// The window's list: at most this many lines, each at most this wide.
constexpr int MaxListLines = 300;
constexpr int ListLineWidth = 160;
// A line as the list shows it: control characters as dots, cut to the
// line's width.
QString ListLineText(const QString &text);

// Finish and split frames of a payload whose numbers fit their fields.
constexpr qsizetype FinishFrameSize = 11 + 12 + 1 + 9;
constexpr qsizetype SplitFrameSize = 10 + 12 + 1 + 8;

struct TSplitPayload {
    int RunId = 0;
    int Position = 0;
    int Code = 0;
};
// A payload of 12 digits and blanks whose numbers fit their fields; false
// for anything else, so a damaged frame is never taken for a split.
bool ParseSplitPayload(const QByteArray &payload, TSplitPayload &split);

// Takes every complete frame out of buffer (checksums verified; a frame with
// a wrong checksum is dropped) and leaves the rest, capped at cap bytes
// keeping the text from the last start marker.
QList<QByteArray> TakeFrames(QByteArray &buffer, const QByteArray &startMarker, const QByteArray &endMarker,
                             qsizetype cap = MaxConnectionBuffer);

// An address as the log and the settings show it: dotted IPv4 when it is
// one (also behind an IPv4-mapped IPv6 address).
QString DottedAddress(const QHostAddress &address);

// Where the server binds and whom it takes finish frames from: [AppServer]
// Interface (empty: every interface), ReadoutStations (addresses separated
// by ";" or ","; empty: this computer and the computers that have the event
// open on its database server), MaxConnections (1 to 1000), HandshakeTimeout
// and IdleTimeout (seconds, 1 to 3600), FramesPerSecond (1 to 100000) and
// MaxSplitDelay (seconds, 1 to 60) of the settings file.
struct TAppServerSettings {
    QString Interface;
    QStringList ReadoutStations;
    int MaxConnections = DefaultMaxConnections;
    int HandshakeTimeoutMs = DefaultHandshakeTimeout;
    int IdleTimeoutMs = DefaultIdleTimeout;
    int FramesPerSecond = DefaultFramesPerSecond;
    int MaxSplitDelayMs = DefaultMaxSplitDelay;
};
TAppServerSettings ReadAppServerSettings();

class TAppServer : public QObject {
    Q_OBJECT
public:
    explicit TAppServer(QObject *parent = nullptr);
    ~TAppServer() override;

    // Listens on the port (0 when the text is no number) at the set interface.
    bool Listen(int port);
    // Stops listening and closes every connection.
    void Stop();
    bool IsListening() const;
    int Port() const;
    // The addresses with port at which peers reach the server: the set
    // interface, or every address of this computer's interfaces that are up.
    QStringList ListenAddresses() const;

    // Sends one split frame to every connection whose peer is not
    // DoNotSendAddress.
    void RelaySplit(int runId, int position, int code);
    // One line of "LOG<port>.TXT" in the user folder, opened for each line.
    void WriteServerLog(const QString &text);
    QString LogFileName() const;

    TAppServerSettings Settings;
    // The readout station's address: it gets no splits back.
    QString DoNotSendAddress;
    // Without ReadoutStations, the addresses of the event's other computers
    // (by default those that have it open on the database server).
    std::function<QStringList()> EventComputers;
    // The addresses whose finish frames are taken: ReadoutStations, else
    // this computer's own and EventComputers. Their connections have places
    // of their own, as many as MaxConnections, beside those of the others.
    QStringList KnownAddresses() const;
    int ConnectionCount() const;
    // Connections that have sent a valid frame.
    int StationCount() const;
    // Connections the server has closed since it was made: timed out, over
    // their queue, late in taking splits, sending no frames, or making room
    // for a new one.
    int DroppedConnections() const;
    // New connections closed at once for want of a place.
    int RefusedConnections() const;
    // Bytes waiting in the connections' receive texts.
    qsizetype BufferedBytes() const;
    // Bytes waiting to be sent to the connections, and the most one holds.
    qsizetype QueuedBytes() const;
    qsizetype MostQueuedBytes() const;

signals:
    // A line for the window's list.
    void ListLine(const QString &line);

private:
    // Bytes written to a connection up to End, the last of them at At.
    struct TSentMark {
        qint64 End = 0;
        qint64 At = 0;
    };
    struct TConnection {
        QByteArray Buffer;
        QString HostName;
        // From a readout station's address: its frames are taken, and it has
        // a place among those of the known computers.
        bool Known = false;
        bool Refused = false; // not a readout station: its frames are dropped
        qint64 BytesWithoutFrame = 0;
        // Has sent a valid frame: a readout station, never made room for others.
        bool Station = false;
        QString Address;    // the peer's, dotted
        // Times on the server's clock, -1 for none: the first byte since the
        // last valid frame, the last byte, and since when the peer takes no
        // more splits.
        qint64 FrameSince = -1;
        qint64 LastByte = -1;
        qint64 FullSince = -1;
        // Frames it may still send now, and when that was counted.
        double Allowance = 0;
        qint64 AllowanceAt = -1;
        // Split bytes written to it, and when, until the peer has taken them.
        qint64 Written = 0;
        QList<TSentMark> Marks;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void readPending();
    void take(QTcpSocket *socket, const QByteArray &text);
    void drop(QTcpSocket *socket, const QString &why, bool log = true);
    void forget(QTcpSocket *socket);
    void logConnection(QTcpSocket *socket, const QString &what, const QString &extra = QString());
    void refreshKnown();
    // How long the oldest split the peer has not taken has waited, in ms.
    qint64 lateness(QTcpSocket *socket, TConnection &c, qint64 now) const;
    int placesTaken(bool known) const;
    // Writes whole frames of frameSize bytes to every connection that takes
    // splits, as many as fit its queue.
    void relay(const QByteArray &frames, qsizetype frameSize);
    // Bytes that may be read from a readout station now without relaying
    // more than its pace; 0 when it must wait (it is then read again later).
    qsizetype allowedRead(QTcpSocket *socket, TConnection &c, qint64 now);
    void resumePaced();
    void watch();
    QTcpSocket *roomFor(const QTcpSocket *newcomer, bool known, qint64 now);
    bool full(const QTcpSocket *socket) const;
    bool drained(const QTcpSocket *socket) const;

    QTcpServer *m_server;
    int m_port = 0;
    QHash<QTcpSocket *, TConnection> m_connections;
    // Connections with unread bytes, in turn.
    QList<QTcpSocket *> m_pending;
    bool m_readQueued = false;
    // Connections refused since the last one was taken, and connections
    // dropped to make room for new ones.
    int m_refusedConnections = 0;
    int m_evictedConnections = 0;
    int m_droppedConnections = 0;
    int m_refusedTotal = 0;
    // The known addresses, and when they were taken (-1: not yet).
    QSet<QString> m_known;
    qint64 m_knownAt = -1;
    // Split frames of the frames read in this turn, relayed at its end.
    QByteArray m_batch;
    QElapsedTimer m_clock;
    QTimer *m_watch;
    // Connections waiting for their pace, and the timer that reads them again.
    QList<QTcpSocket *> m_paced;
    QTimer *m_resume;
    QSet<int> m_lookups;
};

// The server of the open server window; empty while it is closed.
extern QPointer<TAppServer> AppServer;
// Relays a radio split of this computer when the server runs; nothing otherwise.
void SendSplitToClients(int runId, int position, int code);

} // namespace vesk
